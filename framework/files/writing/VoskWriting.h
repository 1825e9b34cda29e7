#pragma once

// Everything that writes a user's file: the safe writer and its staging, a batch that lands
// whole or not at all, an output file named on a command line, the copy of a whole tree and
// the lock that keeps the tree's writers apart. The descriptor stream under them is their own.
#include "framework/files/writing/VoskFileWriting.h"
#include "framework/files/writing/VoskOutputFile.h"
#include "framework/files/writing/VoskSafeFileBatch.h"
#include "framework/files/writing/VoskTreeCopy.h"
#include "framework/files/writing/VoskTreeWriteLock.h"
