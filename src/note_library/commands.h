#pragma once
// Every command of the note library and of folder import, for the command table.
#include "folder_import/folder_import.h"
#include "note_library/image_assets.h"
#include "note_library/moved_notes.h"
#include "note_library/note_files.h"
#include "note_library/note_moves.h"
#include "note_library/note_stamps.h"
#include "note_library/root_files.h"
#include "note_library/vanished_root.h"
