// Steps of the catalogue's tests in the running window.
#pragma once

#include "images_dialog.h"

#include "text.h"

#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace nobrel::test {

// Image > Request an Image for nImage into path; blocks 7 and 8 lost when bHoles.
void FetchImage(int nImage, const std::string& path, bool bHoles);
// Runs the command; answer gets the Images dialog it opens. False when none opened.
bool WithImagesDialog(UINT nCommand, const std::function<void(CImagesDialog&)>& answer);
// The dialog's list, cell by cell.
std::vector<QStringList> DialogRows(const CImagesDialog& dlg);

} // namespace nobrel::test
