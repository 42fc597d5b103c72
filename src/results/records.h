// The records file "info.qm" in the program folder: one INI section per
// settled game ("juNum:" + game number) holding what the settlement window
// showed, so the record window can show any game of this table again. The
// file lives only while the player stays at the table.
#pragma once

#include <string>

#include "state/client.h"

namespace results {

// Lines a list takes back from the file at most: a settlement writes a few
// dozen, so a larger count can only come from a damaged file.
inline constexpr int kMaxRecordLines = 1000;

// The file's INI path ("<program folder>\info.qm"); empty when the client has
// no program folder, and then nothing is written, read or deleted.
std::string RecordsFilePath(const state::Client& c);

// Section and key names, exactly as the file has always named them.
std::string SectionName(int game);  // "juNum:1"
std::string NameKey(int i);         // "name( 0 )"
std::string PicIndexKey(int i);     // "PicIndex( 0 )"
std::string CountKey(int j);        // "count( 0 )"
std::string LineKey(int j, int k);  // "count( 0 )( 5 )"
std::string ForeColorKey(int k);    // "count( 0 ) ForeColor"

// Writes the settlement window's current content as game n: the four names
// and avatar indexes, every line of State(0..7) with the counts, and the text
// colour of State(0..2). Returns false when the file could not be written.
bool SaveGameRecord(state::Client& c, int n);

// Fills the settlement window from game n; n = 0 does nothing. A missing
// count key (or section) stops the routine at that list: the lists before it
// keep their new content, the later ones their old content. A game this
// client saved but the file does not hold is filled from the copy kept in
// memory.
void LoadGameRecord(state::Client& c, int n);

// Deletes the records file and the copies in memory (leaving the table); no
// file, no error.
void DeleteGameRecords(state::Client& c);

}  // namespace results
