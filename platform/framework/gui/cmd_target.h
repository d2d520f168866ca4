// CObject, run-time classes, command targets and message maps.
//
// A message map is a table of entries per class; each table names its base's
// table, so a lookup searches the class's own entries and then its bases'.
// Routing between objects (view, document, frame, application) is done by the
// OnCmdMsg overrides of those classes, not by the tables.
#pragma once

#include "messages.h"
#include "text.h"
#include "win_types.h"

#include <cstdint>
#include <type_traits>

// Marks message handlers in class declarations; no effect.
#define afx_msg

class CObject;
class CCmdTarget;
class CCmdUI;

struct CRuntimeClass {
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)();
    // Null when the class cannot be created dynamically.
    CObject* CreateObject() const;
};

class CObject {
public:
    CObject() = default;
    virtual ~CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// Compilers that warn about a missing `override` next to members that have one
// must not warn about the members these macros declare.
#if defined(__clang__)
#define NOBREL_MACRO_DECL_BEGIN                                                                                        \
    _Pragma("clang diagnostic push") _Pragma("clang diagnostic ignored \"-Winconsistent-missing-override\"")
#define NOBREL_MACRO_DECL_END _Pragma("clang diagnostic pop")
#else
#define NOBREL_MACRO_DECL_BEGIN
#define NOBREL_MACRO_DECL_END
#endif

// DECLARE_DYNCREATE leaves the class's access at public.
#define DECLARE_DYNCREATE(class_name)                                                                                  \
public:                                                                                                                \
    static CRuntimeClass class##class_name;                                                                           \
    static CObject* CreateObject();

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                               \
    CObject* class_name::CreateObject() { return new class_name; }                                                     \
    CRuntimeClass class_name::class##class_name = {#class_name, &class_name::CreateObject};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// The state of one user-interface item (menu item, toolbar button) while its
// command is asked whether it is enabled and checked.
class CCmdUI {
public:
    explicit CCmdUI(UINT nID = 0) : m_nID(nID) {}
    void Enable(BOOL bOn = TRUE)
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int nCheck = 1)
    {
        m_nCheck = nCheck;
        m_bCheckChanged = TRUE;
    }
    void SetRadio(BOOL bOn = TRUE) { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCSTR lpszText)
    {
        m_strText = lpszText;
        m_bTextChanged = TRUE;
    }
    // Asks pTarget's routing about m_nID. An item whose command nobody handles
    // is disabled when bDisableIfNoHandler; an update handler decides otherwise.
    void DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler = TRUE);

    UINT m_nID;
    // Set while DoUpdate asks whether a command handler exists at all
    // (no update handler answered); OnCmdMsg then only reports TRUE or FALSE.
    BOOL m_bQueryHandler = FALSE;
    BOOL m_bEnabled = FALSE;
    int m_nCheck = 0;
    CString m_strText;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bCheckChanged = FALSE;
    BOOL m_bTextChanged = FALSE;
};

enum class AfxMsgKind : int { End, Command, CommandRange, UpdateCommandUI, UpdateCommandUIRange, Message };

struct AFX_MSGMAP_ENTRY {
    AfxMsgKind nKind;
    UINT nID;     // command id, or window message for Message
    UINT nLastID; // last id of a range
    LRESULT (*pfn)(CCmdTarget* pTarget, UINT nID, CCmdUI* pCmdUI, WPARAM wParam, LPARAM lParam);
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)(); // null for the root
    const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace nobrel::platform {
// Calls a handler whatever it returns: void handlers give 0.
template <class F> LRESULT InvokeHandler(F&& f)
{
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        return 0;
    } else {
        return static_cast<LRESULT>(f());
    }
}
// The command being executed by OnCmdMsg, 0 outside a command (lets one handler
// serve several ids, e.g. CView::OnFilePrint for ID_FILE_PRINT and ID_FILE_PRINT_DIRECT).
UINT CurrentCommandId();
} // namespace nobrel::platform

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    NOBREL_MACRO_DECL_BEGIN                                                                                            \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    virtual const AFX_MSGMAP* GetMessageMap() const;                                                                   \
    NOBREL_MACRO_DECL_END

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass = theClass;                                                                                    \
        using TheBaseClass = baseClass;                                                                                \
        static_assert(sizeof(ThisClass) > 0);                                                                          \
        static const AFX_MSGMAP_ENTRY nobrelEntries[] = {

#define END_MESSAGE_MAP()                                                                                              \
    {AfxMsgKind::End, 0, 0, nullptr}                                                                                   \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP nobrelMap = {&TheBaseClass::GetThisMessageMap, &nobrelEntries[0]};                         \
    return &nobrelMap;                                                                                                 \
    }

// Handlers: void f() for commands, void f(UINT nID) for ranges,
// void f(CCmdUI*) for update handlers, LRESULT f(WPARAM, LPARAM) for messages.
#define ON_COMMAND(id, memberFxn)                                                                                      \
    {AfxMsgKind::Command, static_cast<UINT>(id), static_cast<UINT>(id),                                                \
     [](CCmdTarget* pT_, UINT, CCmdUI*, WPARAM, LPARAM) -> LRESULT {                                                   \
         return nobrel::platform::InvokeHandler([&] { return static_cast<ThisClass*>(pT_)->memberFxn(); });            \
     }},

#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                                        \
    {AfxMsgKind::CommandRange, static_cast<UINT>(id), static_cast<UINT>(idLast),                                       \
     [](CCmdTarget* pT_, UINT nID_, CCmdUI*, WPARAM, LPARAM) -> LRESULT {                                              \
         return nobrel::platform::InvokeHandler([&] { return static_cast<ThisClass*>(pT_)->memberFxn(nID_); });        \
     }},

#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                            \
    {AfxMsgKind::UpdateCommandUI, static_cast<UINT>(id), static_cast<UINT>(id),                                        \
     [](CCmdTarget* pT_, UINT, CCmdUI* pUI_, WPARAM, LPARAM) -> LRESULT {                                              \
         static_cast<ThisClass*>(pT_)->memberFxn(pUI_);                                                                \
         return 0;                                                                                                     \
     }},

#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                              \
    {AfxMsgKind::UpdateCommandUIRange, static_cast<UINT>(id), static_cast<UINT>(idLast),                               \
     [](CCmdTarget* pT_, UINT, CCmdUI* pUI_, WPARAM, LPARAM) -> LRESULT {                                              \
         static_cast<ThisClass*>(pT_)->memberFxn(pUI_);                                                                \
         return 0;                                                                                                     \
     }},

#define ON_MESSAGE(message, memberFxn)                                                                                 \
    {AfxMsgKind::Message, static_cast<UINT>(message), static_cast<UINT>(message),                                      \
     [](CCmdTarget* pT_, UINT, CCmdUI*, WPARAM w_, LPARAM l_) -> LRESULT {                                             \
         return nobrel::platform::InvokeHandler([&] { return static_cast<ThisClass*>(pT_)->memberFxn(w_, l_); });      \
     }},

// A button click is the command with the button's id.
#define ON_BN_CLICKED(id, memberFxn) ON_COMMAND(id, memberFxn)

// Window messages with virtual handlers in CWnd (OnCreate, OnTimer, OnClose,
// OnDestroy, OnPaint, OnSize): the virtual is called whether or not the entry
// is there, so these entries are empty.
#define ON_WM_CREATE()
#define ON_WM_TIMER()
#define ON_WM_CLOSE()
#define ON_WM_DESTROY()
#define ON_WM_PAINT()
#define ON_WM_SIZE()

class CCmdTarget : public CObject {
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // pCmdUI null: execute the command nID. Non-null: call the update handler
    // for nID (or, with m_bQueryHandler, look for a command handler).
    // TRUE when this target (or one it routes to) handles nID.
    virtual BOOL OnCmdMsg(UINT nID, CCmdUI* pCmdUI);

    // Calls the handler of window message `message` in this object's tables;
    // FALSE when there is none.
    BOOL DispatchMessageEntry(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

protected:
    // Looks only in this object's own tables (no routing to other objects).
    BOOL DispatchCmdMsg(UINT nID, CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()
public:
};
