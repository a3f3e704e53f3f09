// The Qt widgets a window is made of: every window has a SurfaceWidget as its client area
// (it shows the window's surface and turns input into queued messages); a top-level window
// is a FrameWindow holding an optional menu bar above its client area.
#pragma once

#include <QWidget>

#include "platform/winapi.h"

namespace vt {

class SurfaceWidget : public QWidget {
public:
    SurfaceWidget(HWND hwnd, QWidget* parent);
    HWND hwnd() const { return hwnd_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    // Without a double-click class style the second press is a press like the first.
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab is a key like others

private:
    HWND hwnd_;
};

class FrameWindow : public QWidget {
public:
    FrameWindow(HWND hwnd, QWidget* owner, Qt::WindowFlags flags);
    // The menu bar (its height: its heightForWidth at the frame's width) and the client area
    // below it.
    void Layout();

protected:
    void resizeEvent(QResizeEvent*) override { Layout(); }
    void moveEvent(QMoveEvent*) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    HWND hwnd_;
};

}  // namespace vt
