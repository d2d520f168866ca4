/*
 * Builds the view's text by looking up each line's slots in the quantity table.
 */
#include "telemetry_lines.h"

#include "quantity_table.h"

#include <algorithm>
#include <iterator>

CTelemetryLines FormatTelemetryLines(const TelemetryRecord& r)
{
    using nobrel::telemetry::kQuantityTable;
    CTelemetryLines t;
    for (int nLine = 0; nLine < nobrel::telemetry::kViewLines; ++nLine) {
        // The slots of a line in order; the table holds them in log order.
        for (int nSlot = 0;; ++nSlot) {
            // Slots must run from 0 without a gap, as the first one not found ends the line.
            // Undrawn entries have line -1 and never match, so their null texts never reach
            // Format.
            const auto* pEntry = std::find_if(std::begin(kQuantityTable), std::end(kQuantityTable), [&](const auto& q) {
                return q.nViewLine == nLine && q.nViewSlot == nSlot;
            });
            if (pEntry == std::end(kQuantityTable))
                break;
            CString item;
            item.Format("%s%ld%s", pEntry->pszViewBefore, long{pEntry->Value(r)}, pEntry->pszViewAfter);
            t.lines[nLine] += item;
        }
    }
    return t;
}
