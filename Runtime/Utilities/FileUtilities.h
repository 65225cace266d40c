#pragma once
// Synchronous whole-file and folder operations over the C library and POSIX. Relative paths
// resolve against one process-wide current directory set at start-up. Failures log one error
// (mode 1) where noted and answer false / 0 / an error code.

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>

enum FilePermission
{
    kReadPermission = 0,      // "rb"
    kWritePermission = 1,     // "wb"
    kReadWritePermission = 2, // "r+b"
    kAppendPermission = 3     // "ab"
};

bool IsAbsolutePath(const std::string& path);
std::string MakeAbsolutePath(const std::string& path);
std::string GetCurrentDirectory();
void SetCurrentDirectory(const std::string& path);
void ClearCurrentDirectory();

// The C library mode text of a permission ("rb" for anything unknown).
const char* FilePermissionMode(int permission);
FILE* OpenFileWithPermission(const std::string& path, int permission);
// True when the file holds at least `length` bytes and exactly that many were read from its start.
bool ReadFromFile(const std::string& path, void* buffer, int unused, size_t length);
bool ReadStringFromFile(std::string* text, const std::string& path);
bool WriteBytesToFile(const void* data, size_t length, const std::string& path);
// Size in bytes; 0 when the file cannot be opened.
size_t GetFileLength(const std::string& path);
bool IsFileCreated(const std::string& path);
bool IsDirectoryCreated(const std::string& path);
// Adds AppendPathName(path, name) for every entry but ".", ".." and ignored names.
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& contents);
// Empty names, dot files, "cvs", backups ending in '~' and ".tmp" files.
bool IsIgnoredFileName(const char* name, size_t length);
// False when a regular file is in the way; true when the folder exists or was made (mode 0755).
bool CreateDirectory(const std::string& path);
bool DeleteFileOrDirectory(const std::string& path);
// Deletes a file, a symbolic link (never its target) or a folder tree, deepest first;
// 0 on success, else the failing call's result or error code.
int DeleteRecursively(const std::string& path);
// True when any regular file at or below the path holds an exclusive lock of another opener.
bool IsPathLocked(const std::string& path);
