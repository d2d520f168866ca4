/*
 * Cuts byte ranges out of a CString and formats printf-style text into one, with a second pass
 * when the text outgrows a stack buffer.
 */
#include "text.h"

#include <cstdio>
#include <vector>

CString CString::Mid(int nFirst, int nCount) const
{
    const int nLength = GetLength();
    // A start before the string uses up part of the count: Mid(-2, 5) on "abcdef" becomes Mid(0,
    // 3), which is "abc".
    if (nFirst < 0) {
        nCount += nFirst;
        nFirst = 0;
    }
    if (nFirst >= nLength || nCount <= 0)
        return CString();
    // Subtracting here avoids the int overflow that nFirst + nCount could cause.
    if (nCount > nLength - nFirst)
        nCount = nLength - nFirst;
    return CString(m_s.substr(static_cast<std::size_t>(nFirst), static_cast<std::size_t>(nCount)));
}

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

void CString::Format(LPCSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCSTR pszFormat, va_list args)
{
    char small[256];
    va_list copy;
    // The first vsnprintf uses up the list it is given, so args stays fresh for the second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, pszFormat, copy);
    va_end(copy);
    if (n < 0) {
        m_s.clear();
    } else if (static_cast<std::size_t>(n) < sizeof small) {
        m_s.assign(small, static_cast<std::size_t>(n));
    } else {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), pszFormat, args);
        m_s.assign(big.data(), static_cast<std::size_t>(n));
    }
}
