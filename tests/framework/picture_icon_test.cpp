// The program's kind of icon: each picture decoded only when a size it serves
// is first asked for, then kept for every copy of the icon.
#include "picture_icon.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nobrel::test {
namespace {

QString WritePicture(const QDir& dir, int side, QColor colour)
{
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.fill(colour);
    const QString path = dir.filePath(QStringLiteral("icon-%1.png").arg(side));
    return picture.save(path) ? path : QString();
}

TEST(PictureIconTest, EachPictureIsDecodedWhenFirstShownAndOnceForEveryCopy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = WritePicture(QDir(dir.path()), 16, Qt::red);
    const QString large = WritePicture(QDir(dir.path()), 64, Qt::blue);
    const QIcon icon = nobrel::platform::PictureIcon({{64, large}, {16, small}});
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(64, 64)}));

    const QIcon copy = icon; // as a window and the application hold it
    EXPECT_EQ(copy.pixmap(QSize(16, 16)).toImage().pixelColor(8, 8), QColor(Qt::red));
    ASSERT_TRUE(QFile::remove(small));
    ASSERT_TRUE(QFile::remove(large)); // never asked for: never read
    const QPixmap again = icon.pixmap(QSize(16, 16));
    EXPECT_EQ(again.size(), QSize(16, 16));
    EXPECT_EQ(again.toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_TRUE(icon.pixmap(QSize(32, 32)).isNull());

    // A size between two pictures is drawn from the larger one, made smaller.
    const QString larger = WritePicture(QDir(dir.path()), 64, Qt::blue);
    const QIcon fresh = nobrel::platform::PictureIcon({{16, small}, {64, larger}});
    const QPixmap middle = fresh.pixmap(QSize(32, 32));
    EXPECT_EQ(middle.size(), QSize(32, 32));
    EXPECT_EQ(middle.toImage().pixelColor(16, 16), QColor(Qt::blue));
}

} // namespace
} // namespace nobrel::test
