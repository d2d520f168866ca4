// An icon drawn from picture files of known sizes, each decoded only when a
// size it serves is first asked for, and then once for every copy of the icon.
#pragma once

#include <QIcon>
#include <QString>

#include <utility>
#include <vector>

namespace nobrel::platform {

// files: a picture's square size in pixels and its path (a Qt resource or a file).
QIcon PictureIcon(std::vector<std::pair<int, QString>> files);

} // namespace nobrel::platform
