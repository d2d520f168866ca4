/*
 * Keeps a pointer to the program's resource table and finds dialogs, the toolbar and strings in it
 * by ID. The table is not copied, so it must stay valid while in use; until one is set, the
 * lookups give null.
 */
#include "resources.h"

#include <atomic>
#include <cstring>

namespace nobrel::platform {
namespace {
std::atomic<const ResourceTable*> g_resources{nullptr};
}

void AfxSetResources(const ResourceTable* pTable) { g_resources = pTable; }

const ResourceTable* AfxGetResources() { return g_resources; }

const DialogTemplate* FindDialogTemplate(UINT nID)
{
    // Read once into a local, so the null test and the search see the same table even if another
    // is set meanwhile.
    const ResourceTable* table = g_resources;
    if (!table || !table->dialogs)
        return nullptr;
    for (int i = 0; i < table->nDialogs; ++i)
        if (table->dialogs[i].nID == nID)
            return &table->dialogs[i];
    return nullptr;
}

const ToolbarTemplate* FindToolbarTemplate(UINT nID)
{
    const ResourceTable* table = g_resources;
    if (!table || !table->toolbar || table->toolbar->nID != nID)
        return nullptr;
    return table->toolbar;
}

const char* FindString(UINT nID)
{
    const ResourceTable* table = g_resources;
    if (!table || !table->strings)
        return nullptr;
    for (int i = 0; i < table->nStrings; ++i)
        if (table->strings[i].nID == nID)
            return table->strings[i].text;
    return nullptr;
}

} // namespace nobrel::platform

CString AfxLoadString(UINT nID) { return CString(nobrel::platform::FindString(nID)); }

CString AfxLoadStringLine(UINT nID, int nLine)
{
    const char* text = nobrel::platform::FindString(nID);
    if (!text || nLine < 0)
        return CString();
    for (int line = 0; line < nLine; ++line) {
        text = std::strchr(text, '\n');
        if (!text)
            return CString();
        ++text;
    }
    const char* end = std::strchr(text, '\n');
    return end ? CString(text, static_cast<int>(end - text)) : CString(text);
}
