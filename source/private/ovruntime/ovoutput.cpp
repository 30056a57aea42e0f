// The output sink: the default writes to std::cout / std::cerr and flushes, as std::endl did.

#include <iostream>
#include <utility>

#include "OvOutput.h"

namespace ORVANE {
namespace Matrix {

namespace {

std::ostream& StreamOf(OvOutputChannel channel) {
  return channel == OvOutputChannel::Err ? std::cerr : std::cout;
}

void DefaultSink(OvOutputChannel channel, const std::string& text) {
  std::ostream& os = StreamOf(channel);
  os.write(text.data(), static_cast<std::streamsize>(text.size()));
  os.flush();
}

OvOutputSink& InstalledSink() {
  static OvOutputSink sink;
  return sink;
}

}  // namespace

void OvOutput(OvOutputChannel channel, const std::string& text) {
  const OvOutputSink& sink = InstalledSink();
  if (sink)
    sink(channel, text);
  else
    DefaultSink(channel, text);
}

OvOutputSink OvSetOutputSink(OvOutputSink sink) {
  OvOutputSink previous = std::move(InstalledSink());
  InstalledSink() = std::move(sink);
  return previous;
}

}  // namespace Matrix
}  // namespace ORVANE
