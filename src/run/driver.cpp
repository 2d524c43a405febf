// Driver: the stage sequence from colours to exit.
#include "run/driver.h"

#include "image/image.h"
#include "platform/console.h"
#include "run/arguments.h"
#include "run/colors.h"
#include "state/values.h"
#include "truetype/truetype.h"

void ReadFont() {
  LoadFont();
  CheckRequiredTables();
  LocateNamingTable();
  FindNameRecords();
}

void RenameFont() {
  RenameFamilyRecords();
  RebuildStorage();
  RelocateTables();
  MoveTail();
  ComputeTableChecksums();
  ComputeChecksumAdjustment();
}

void PrepareFont() {
  ReadFont();
  ObtainNewNames();
  RenameFont();
}

void RunGlyphtag(const std::vector<std::string>& arguments) {
  Shared = RunValues();
  Font = FontValues();
  ReleaseImage();  // a fresh store for each run (tests make many in one process)
  Shared.Arguments = arguments;
  Shared.SavedAttr = TextAttr();
  ApplyColorBlock();

  ParseArguments();
  ReadFont();
  // The modes: list mode (and --json) shows the names and ends the run; the
  // editor supplies the new names (Shared.Interactive), or automatic mode
  // derives them from the family given.
  if (!Shared.ChangeRequested) ListFont();
  ObtainNewNames();
  RenameFont();
  if (Shared.DryRun) PreviewFont();
  WriteFont();
  ReportFamilyRecords();
  ReportOtherSystems();

  CloseChannel(Channel::ScreenOut);
  SetTextAttr(Shared.SavedAttr);
  EndProcess(0);
}
