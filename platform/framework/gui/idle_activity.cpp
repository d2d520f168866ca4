/*
 * Counts events that may change command states, through an event filter on the application object.
 * The first CommandActivity call installs the filter, so callers compare later readings with an
 * earlier one.
 */
#include "idle_activity.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace nobrel::platform {
namespace {

std::uint64_t g_activity = 0; // the GUI thread's only

bool MayChangeCommands(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::Drop:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::WindowStateChange:
    case QEvent::ApplicationStateChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::MetaCall:
        return true;
    // Timer and paint events lie below QEvent::User and give false; counting repaints would let
    // one update bring on the next.
    default:
        return type >= QEvent::User; // posted messages among them
    }
}

class ActivityFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (MayChangeCommands(event->type()))
            ++g_activity;
        // False lets the event go on to its receiver.
        return false;
    }
};

void Watch()
{
    // One filter per application object; tests make several in turn.
    static QPointer<QCoreApplication> s_watched;
    auto* app = QCoreApplication::instance();
    if (!app || s_watched == app)
        return;
    // The filter is a child of the application and dies with it.
    s_watched = app;
    app->installEventFilter(new ActivityFilter(app));
}

} // namespace

std::uint64_t CommandActivity()
{
    Watch();
    return g_activity;
}

void NoteCommandActivity()
{
    ++g_activity;
}

} // namespace nobrel::platform
