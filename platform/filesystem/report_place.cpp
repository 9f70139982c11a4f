// ReportPath: the running program's report place, its folders made when it is the user's own.
#include "platform/filesystem/report_place.h"

namespace zumt::filesystem {

std::string ReportPath(std::string_view program) {
  const ReportPlaceInputs inputs = CurrentReportPlaceInputs();
  std::string path = ReportPathFor(inputs, program);
  MakeReportFolders(inputs, path);
  return path;
}

}  // namespace zumt::filesystem
