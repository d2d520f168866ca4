// CString: a byte string. Texts of the station are compared byte for byte;
// conversion to and from Qt's strings treats the bytes as UTF-8.
#pragma once

#include "win_types.h"

#include <cstdarg>
#include <string>
#include <string_view>

// Wraps a std::string and counts in bytes, so a length or an index can fall inside a multi-byte
// UTF-8 character. Null C strings are taken as empty throughout.
class CString {
public:
    CString() = default;
    CString(const char* psz) : m_s(psz ? psz : "") {}
    CString(std::string s) : m_s(std::move(s)) {}
    CString(std::string_view s) : m_s(s) {}
    // A zero or negative nLength gives an empty string; otherwise p must have nLength readable
    // bytes, and zero bytes among them are kept.
    CString(const char* p, int nLength) : m_s(p, nLength > 0 ? static_cast<std::size_t>(nLength) : 0) {}

    int GetLength() const { return static_cast<int>(m_s.size()); }
    BOOL IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // An index outside the string throws std::out_of_range; a negative one does too, as the cast
    // makes it huge.
    char GetAt(int i) const { return m_s.at(static_cast<std::size_t>(i)); }
    char operator[](int i) const { return GetAt(i); }
    // The pointer is good only until the string is changed or destroyed, so don't keep one taken
    // from a temporary.
    operator LPCSTR() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }

    // Characters [nFirst, nFirst + nCount) clipped to the string; never past its end.
    CString Mid(int nFirst, int nCount) const;
    CString Mid(int nFirst) const;
    CString Left(int nCount) const { return Mid(0, nCount); }
    // Only the sign of the result has meaning: negative, zero or positive.
    int Compare(LPCSTR psz) const { return m_s.compare(psz ? psz : ""); }

    // The attribute counts the hidden this as argument 1, so the format is 2 and the values start
    // at 3.
    void Format(LPCSTR pszFormat, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void FormatV(LPCSTR pszFormat, va_list args);

    CString& operator=(const char* psz) { m_s = psz ? psz : ""; return *this; }
    CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
    CString& operator+=(const char* psz) { m_s += psz ? psz : ""; return *this; }
    CString& operator+=(char ch) { m_s += ch; return *this; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    // The left operand is taken by value, so appending leaves the caller's string unchanged.
    friend CString operator+(CString a, const CString& b) { a += b; return a; }
    friend CString operator+(CString a, const char* b) { a += b; return a; }

private:
    std::string m_s;
};
