/*
 * Finds the handler for a command or window message in an object's chain of message maps and calls
 * the first one that matches. Commands enter through the virtual OnCmdMsg, which a derived class
 * can override to route them on, and reach the tables in DispatchCmdMsg; window messages go
 * through DispatchMessageEntry. CCmdUI::DoUpdate sends its id down the same command path, so an
 * item's state follows the same routing as its execution.
 */
#include "cmd_target.h"

namespace nobrel::platform {
namespace {
UINT g_currentCommand = 0;

// Puts back the previous id, not 0, so a handler that executes a second command still sees its own
// id afterwards.
struct CommandScope {
    explicit CommandScope(UINT nID) : saved(g_currentCommand) { g_currentCommand = nID; }
    ~CommandScope() { g_currentCommand = saved; }
    UINT saved;
};

bool Matches(const AFX_MSGMAP_ENTRY& e, AfxMsgKind single, AfxMsgKind range, UINT nID)
{
    if (e.nKind == single)
        return e.nID == nID;
    return e.nKind == range && nID >= e.nID && nID <= e.nLastID;
}
} // namespace

UINT CurrentCommandId() { return g_currentCommand; }

} // namespace nobrel::platform

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

void CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    // The first pass looks for an update handler. One that only calls SetCheck leaves
    // m_bEnableChanged unset, so the second pass still decides enabling by whether a command
    // handler exists.
    m_bQueryHandler = FALSE;
    pTarget->OnCmdMsg(m_nID, this);
    if (m_bEnableChanged || !bDisableIfNoHandler)
        return;
    m_bQueryHandler = TRUE;
    const BOOL bHandled = pTarget->OnCmdMsg(m_nID, this);
    m_bQueryHandler = FALSE;
    Enable(bHandled);
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The root map holds only the End entry and has no base, which is what stops both lookup
    // loops.
    static const AFX_MSGMAP_ENTRY entries[] = {{AfxMsgKind::End, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, CCmdUI* pCmdUI) { return DispatchCmdMsg(nID, pCmdUI); }

BOOL CCmdTarget::DispatchCmdMsg(UINT nID, CCmdUI* pCmdUI)
{
    using nobrel::platform::Matches;
    const bool bUpdate = pCmdUI && !pCmdUI->m_bQueryHandler;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nKind != AfxMsgKind::End; ++e) {
            if (bUpdate) {
                if (Matches(*e, AfxMsgKind::UpdateCommandUI, AfxMsgKind::UpdateCommandUIRange, nID)) {
                    e->pfn(this, nID, pCmdUI, 0, 0);
                    return TRUE;
                }
            } else if (Matches(*e, AfxMsgKind::Command, AfxMsgKind::CommandRange, nID)) {
                // A query ends here without calling the handler, so refreshing a menu item does
                // not execute its command.
                if (pCmdUI)
                    return TRUE;
                nobrel::platform::CommandScope scope(nID);
                e->pfn(this, nID, nullptr, 0, 0);
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CCmdTarget::DispatchMessageEntry(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nKind != AfxMsgKind::End; ++e) {
            if (e->nKind == AfxMsgKind::Message && e->nID == message) {
                const LRESULT result = e->pfn(this, message, nullptr, wParam, lParam);
                if (pResult)
                    *pResult = result;
                return TRUE;
            }
        }
    }
    return FALSE;
}
