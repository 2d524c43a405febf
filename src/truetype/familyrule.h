// Between the family rule and the records' bookkeeping of "/a": the forms
// of the old families a record holds, and what the count after the run
// asks of them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "truetype/truetype.h"

// Each form of an old family a record may hold, and what it becomes, longest
// first.
using Replacements = std::vector<std::pair<std::u16string, std::u16string>>;

// Whether a record's words are glued: the unique ID and the PostScript
// names, and a full name without a space ("DejaVuMathTeXGyre-Regular").
bool GluedName(uint16_t nameId, const std::u16string& text);
// The forms of the old families a record's rule replaces: the context's old
// families (as written; in glued names also in their PostScript forms), and
// in glued names the longer family names too, each becoming that name with
// the new family in it ("EB Garamond 08" becomes "Zq Test 08").
Replacements FamilyForms(uint16_t nameId, bool glued, const FamilyContext& context,
                         const std::u16string& newFamily);
// Whether a form of an old family stands as a word in the text, but inside a
// form of the new family where that holds it ("Sans" in "Sans Pro", "Foo"
// in the PostScript form of "Foo ▒").
bool StillHolds(const std::u16string& text, const Replacements& forms,
                const std::u16string& newFamily);
// A family record glyphtag can't read is its language's family itself,
// unless its bytes are the new family's.
bool IsOtherFamily(const std::string& bytes, const std::u16string& newFamily);
// Whether a PostScript name holds the new family's PostScript form (glued,
// or with "_" or "-" between its words): a run that renamed the family and
// left a name without it has said nothing of it.
bool HoldsNewPostScriptForm(const NameKey& key, const std::string& bytes,
                            const std::u16string& newFamily);
