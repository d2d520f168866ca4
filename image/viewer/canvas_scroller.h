// The canvas with scroll bars that appear while the picture is larger than
// the room it has, and move it as they are dragged.
#pragma once

#include <QWidget>

class QScrollBar;

namespace nobrel::image {

class ImageCanvas;

class CanvasScroller : public QWidget {
    Q_OBJECT

public:
    explicit CanvasScroller(ImageCanvas* pCanvas, QWidget* parent = nullptr);
    QScrollBar* Horizontal() const { return m_pHorizontal; }
    QScrollBar* Vertical() const { return m_pVertical; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Follow();
    void OnScrolled();

    ImageCanvas* m_pCanvas;
    QScrollBar* m_pHorizontal;
    QScrollBar* m_pVertical;
    bool m_bFollowing = false;
};

} // namespace nobrel::image
