#ifndef OV_PUBLIC_OVOUTPUT_H
#define OV_PUBLIC_OVOUTPUT_H

// The library's one output sink. Every line the library prints (start lines, convergence reports,
// warnings, notices, storage listings) is formatted with the format state of std::cout (or
// std::cerr) and handed to the sink as one piece of text. The default sink writes the text to
// that stream and flushes it; a host or a test may install its own to capture or silence it.
// Not synchronised: install a sink while no solve runs.

#include <functional>
#include <string>

#include "OvTypes.h"

namespace ORVANE {
namespace Matrix {

// The stream a piece of text is meant for.
enum class OvOutputChannel { Out, Err };

// Receives one piece of text (whole lines, with their line ends) for one channel.
using OvOutputSink = std::function<void(OvOutputChannel, const std::string&)>;

// Hands text to the installed sink.
OV_API void OvOutput(OvOutputChannel channel, const std::string& text);

// Installs a sink and returns the one it replaces; an empty function restores the default.
OV_API OvOutputSink OvSetOutputSink(OvOutputSink sink);

}  // namespace Matrix
}  // namespace ORVANE

#endif
