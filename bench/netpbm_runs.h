// libnetpbm's readers and writers as peers, each used the fastest way its interface allows.
// Linux only: the Windows build of the benchmark has no libnetpbm.
#pragma once

#include <cstdint>

#include "toolkit/host/host_image.h"

enum class PnmKind { Bitmap, Graymap, Pixmap };

// Calls pm_init, which libnetpbm needs before anything else.
void initNetpbm(const char* programName);

// libnetpbm's per-format row readers, one row buffer for the whole image.
bool netpbmRowRead(const char* path, PnmKind kind);
// libnetpbm's pam row interface, one tuple row for the whole image.
bool netpbmPamRead(const char* path);
// The header alone, as libnetpbm reads it before the rows.
bool netpbmHeader(const char* path);
// The row writers (raw or plain), fed from the host bitmap one row at a time.
bool netpbmRowWrite(const char* path, const HostImage& image, PnmKind kind, bool plain);
bool netpbmPamWrite(const char* path, const HostImage& image, PnmKind kind, bool plain);
