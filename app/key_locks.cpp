#include "key_locks.h"

#include "command_ids.h"
#include "docview.h"

#if defined(NOBREL_HAVE_XKB_X11)

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xkbcommon/xkbcommon-x11.h>

#include <chrono>
#include <memory>

namespace {

// The keyboard's lights, read afresh for each update of the panes while one
// of the program's windows is active (the three panes of one update share a
// reading): the panes are brought up to date after input, so a lock key
// pressed in the window shows at once. While another program has the
// keyboard the panes keep what they last showed, and nothing asks the X
// server.
class CX11KeyLocks {
public:
    explicit CX11KeyLocks(xcb_connection_t* pConnection);
    ~CX11KeyLocks();
    CX11KeyLocks(const CX11KeyLocks&) = delete;
    CX11KeyLocks& operator=(const CX11KeyLocks&) = delete;

    bool Ready() const { return m_pKeymap != nullptr; }
    bool IsOn(const char* pszLed);

private:
    xcb_connection_t* m_pConnection;
    std::int32_t m_nDevice = -1;
    xkb_context* m_pContext = nullptr;
    xkb_keymap* m_pKeymap = nullptr;
    xkb_state* m_pState = nullptr;
    std::chrono::steady_clock::time_point m_taken;
};

// Updates of the panes come at least this far apart; the calls of one update within it.
constexpr std::chrono::milliseconds kOneUpdate{50};

CX11KeyLocks::CX11KeyLocks(xcb_connection_t* pConnection) : m_pConnection(pConnection)
{
    if (!xkb_x11_setup_xkb_extension(m_pConnection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return;
    m_nDevice = xkb_x11_get_core_keyboard_device_id(m_pConnection);
    m_pContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (m_nDevice >= 0 && m_pContext)
        m_pKeymap = xkb_x11_keymap_new_from_device(m_pContext, m_pConnection, m_nDevice, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

CX11KeyLocks::~CX11KeyLocks()
{
    xkb_state_unref(m_pState);
    xkb_keymap_unref(m_pKeymap);
    xkb_context_unref(m_pContext);
}

bool CX11KeyLocks::IsOn(const char* pszLed)
{
    const auto now = std::chrono::steady_clock::now();
    const bool bActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (!m_pState || (bActive && now - m_taken > kOneUpdate)) {
        xkb_state_unref(m_pState);
        m_pState = xkb_x11_state_new_from_device(m_pKeymap, m_pConnection, m_nDevice);
        m_taken = now;
    }
    return m_pState && xkb_state_led_name_is_active(m_pState, pszLed) == 1;
}

} // namespace

void InstallKeyLockProvider()
{
    auto* pX11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!pX11 || !pX11->connection())
        return;
    auto locks = std::make_shared<CX11KeyLocks>(pX11->connection());
    if (!locks->Ready())
        return;
    nobrel::platform::SetKeyLockProvider([locks](UINT nIndicatorID) -> BOOL {
        switch (nIndicatorID) {
        case ID_INDICATOR_CAPS:
            return locks->IsOn(XKB_LED_NAME_CAPS);
        case ID_INDICATOR_NUM:
            return locks->IsOn(XKB_LED_NAME_NUM);
        case ID_INDICATOR_SCRL:
            return locks->IsOn(XKB_LED_NAME_SCROLL);
        default:
            return FALSE;
        }
    });
}

#else

void InstallKeyLockProvider() {}

#endif
