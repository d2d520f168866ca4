/*
 * Supplies an icon from picture files of several sizes through a QIconEngine. A request picks the
 * file that fits best, decodes it on first use and scales it down if needed. Copies of the engine
 * share one Pictures object, so a file is decoded once for all of them.
 */
#include "picture_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <map>
#include <memory>

namespace nobrel::platform {
namespace {

// The decoded pictures, shared by every copy of one icon. Images, not
// pixmaps, so that an icon kept past the application is still safe to drop.
struct Pictures {
    std::vector<std::pair<int, QString>> files; // by size, smallest first
    std::map<int, QImage> decoded;

    // The smallest picture at least as large as asked, else the largest.
    const QImage& For(int side)
    {
        // With sizes 16, 32 and 48, a request for 20 gets 32 and one for 64 gets 48. The list must
        // not be empty, which pixmap checks first.
        auto file = std::find_if(files.begin(), files.end(), [side](const auto& f) { return f.first >= side; });
        if (file == files.end())
            file = std::prev(files.end());
        auto it = decoded.find(file->first);
        // A file that fails to load is stored as a null image and not tried again.
        if (it == decoded.end())
            it = decoded.emplace(file->first, QImage(file->second)).first;
        return it->second;
    }
};

class PictureIconEngine : public QIconEngine {
public:
    explicit PictureIconEngine(std::shared_ptr<Pictures> pictures) : m_pictures(std::move(pictures)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        if (m_pictures->files.empty() || size.isEmpty())
            return {};
        QPixmap picture = QPixmap::fromImage(m_pictures->For(std::max(size.width(), size.height())));
        // Pictures are only scaled down; a smaller one is returned at its own size.
        if (picture.width() > size.width() || picture.height() > size.height())
            picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The style that draws disabled or selected variants exists only with a QApplication.
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QApplication::palette();
            picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        return picture;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Finds the largest size that fits the shorter side: 40 by 24 with 16 and 32 gives 16. If
        // none fits, the asked size is returned.
        int side = 0;
        for (const auto& file : m_pictures->files)
            if (file.first <= std::min(size.width(), size.height()))
                side = file.first;
        return side > 0 ? QSize(side, side) : size;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const auto& file : m_pictures->files)
            sizes.append(QSize(file.first, file.first));
        return sizes;
    }
    bool isNull() override { return m_pictures->files.empty(); }
    QString key() const override { return QStringLiteral("nobrel-pictures"); }
    QIconEngine* clone() const override { return new PictureIconEngine(m_pictures); }

private:
    std::shared_ptr<Pictures> m_pictures;
};

} // namespace

QIcon PictureIcon(std::vector<std::pair<int, QString>> files)
{
    // Pictures::For and actualSize rely on this ascending order.
    std::sort(files.begin(), files.end());
    auto pictures = std::make_shared<Pictures>();
    pictures->files = std::move(files);
    return QIcon(new PictureIconEngine(std::move(pictures)));
}

} // namespace nobrel::platform
