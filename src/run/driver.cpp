// Driver: the stage sequence from colours to exit.
#include "run/driver.h"

#include "image/image.h"
#include "platform/console.h"
#include "run/arguments.h"
#include "run/colors.h"
#include "state/values.h"
#include "truetype/truetype.h"

void PrepareFont() {
  LoadFont();
  CheckRequiredTables();
  LocateNamingTable();
  FindNameRecords();
  ObtainNewNames();
  RenameFamilyRecords();
  RebuildStorage();
  RelocateTables();
  MoveTail();
  ComputeTableChecksums();
  ComputeChecksumAdjustment();
}

void RunGlyphtag(const std::vector<std::string>& arguments) {
  Shared = RunValues();
  Font = FontValues();
  ReleaseImage();  // a fresh store for each run (tests make many in one process)
  Shared.Arguments = arguments;
  Shared.SavedAttr = TextAttr();
  ApplyColorBlock();

  ParseArguments();
  PrepareFont();
  WriteFont();
  ReportFamilyRecords();

  CloseChannel(Channel::ScreenOut);
  SetTextAttr(Shared.SavedAttr);
  EndProcess(0);
}
