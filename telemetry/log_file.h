// Appending to the telemetry log's file.
#pragma once

#include "text.h"

#include <cstddef>
#include <functional>
#include <sys/types.h>
#include <unistd.h>

// The write call AppendToFile makes; a test puts in one that writes short or fails.
using FileWriteFunction = std::function<ssize_t(int fd, const void* pData, std::size_t nSize)>;

// Appends the text to a regular file (created if new), in one write where it
// can: a write that fails or stays short (a full disk) is rolled back, the file
// cut to its length before, so the file only ever holds whole lines. False,
// and the file unchanged, when it cannot be opened or written, is no regular
// file (a FIFO, opened without blocking, or a device), or is the line capture's
// file.
bool AppendToFile(const CString& strPath, const CString& strText, const FileWriteFunction& write = ::write);

// Whether a line could be appended now, without writing one: a regular file
// that may be written, or a new one in a folder that may be written.
bool CanAppendTo(const CString& strPath);
