// SPDX-License-Identifier: MIT
#pragma once

// TALVEX_THREAD_MEMORY declares working memory that each thread keeps from one call of a
// function to the next (thread_local), so that a run over many files does not take and fault in
// fresh memory for every file. It is memory only: a call must not rely on what an earlier call
// left in it.
//
// On Windows it is a plain local, fresh at every call: MinGW's runtime frees a thread_local's
// storage before running its destructor when the thread ends, so the destructor reads freed
// memory and the program crashes as its worker threads end.
#ifdef _WIN32
#define TALVEX_THREAD_MEMORY
#else
#define TALVEX_THREAD_MEMORY thread_local
#endif
