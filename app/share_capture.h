// nobrel --share-capture FILE: the frames of a line capture sent to the
// [Sharing] server with their recorded times, through the station's queue,
// without the station. Ends once the queue is empty, or says why it is not.
// A frame the capture had queued in an earlier run is not queued again.
#pragma once

#include <optional>

class CNobrelCommandLineInfo;

namespace nobrel::app {

// The program's exit code when the command line (read once before Qt, as
// main() does) asks for it, else nullopt: 0 when every frame was delivered,
// 1 when the capture could not be read or sharing could not start, the
// server refused a frame or stopped answering, or a signal ended the run;
// what was not delivered stays queued for the station.
std::optional<int> RunShareCapture(const CNobrelCommandLineInfo& early, int argc, char** argv);
// nobrel --share-requeue: every frame of the queue's rejected table back into
// the queue, in its order; 0 with the count, 1 when the queue cannot be used
// (held by a running station, damaged).
std::optional<int> RunShareRequeue(const CNobrelCommandLineInfo& early, int argc, char** argv);

} // namespace nobrel::app
