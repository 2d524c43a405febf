// The name editor: the names found, three fields for the new ones, F10 to
// write the font, F3 to leave without writing.
#pragma once

#include <vector>

#include "platform/keys.h"
#include "state/values.h"

constexpr int kFamilyRow = 16;
constexpr int kStyleRow = 18;
constexpr int kFullRow = 20;
constexpr int kValueColumn = 20;
constexpr int kFieldWidth = 58;

// What the editor does with a key, and the keys it acts on outside a line
// being typed (the line input's are LineKeys()); every other key is ignored.
enum class EditorAction { Type, Confirm, MoveUp, MoveDown, Write, Leave, Redraw };
const std::vector<KeyRow<EditorAction>>& EditorKeys();

// Returns after F10 with Shared.NewFamily, NewStyle and NewFull set; ends the
// process with exit code 0 after F3 or when no key will come any more, and
// with ErrorExit when there is no terminal to edit on.
void EditNames(const ShortString& family, const ShortString& style, const ShortString& full);
