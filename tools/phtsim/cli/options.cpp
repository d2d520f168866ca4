/*
 * Turns the arguments into Options, or into the message for the first thing wrong with them. A
 * table leads from each option that takes a value to a setter, which checks and stores that value
 * by itself. Rules between options are checked once all the arguments are read, so their order on
 * the command line does not matter. The rest of the program relies on these rules when it reads
 * optional values without asking, so a new option may need an entry in the table, a rule and a
 * line in the help.
 */
#include "options.h"

#include <charconv>
#include <functional>
#include <map>

namespace phtsim::cli {
namespace {

// The whole text must be the number: "10x" stops at the x and is refused, as are an empty text, a
// leading space and a plus sign. value may be changed even when the answer is false, as "10x"
// leaves 10 in it. For floating types "nan" and "inf" are read as numbers, so callers have to
// check the range too.
template <typename T> bool ParseNumber(std::string_view text, T& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end && !text.empty();
}

using Setter = std::function<std::string(Options&, std::string_view)>;

// A setter returns an empty string when it took the value and the message for the user otherwise.
// The keys are views of string literals, so they outlive the map.
std::map<std::string_view, Setter> ValueOptions()
{
    return {
        {"--link",
         [](Options& o, std::string_view v) {
             // Paths are stored as given, here and in the other path options; whether they exist
             // or can be opened is for their users to find out.
             o.link = std::filesystem::path(v);
             return std::string();
         }},
        {"--images",
         [](Options& o, std::string_view v) {
             o.images = std::filesystem::path(v);
             return std::string();
         }},
        {"--rate",
         [](Options& o, std::string_view v) {
             // The living pass divides by the rate to get the time between frames, so 0 has to be
             // refused. The number goes straight into the options, even one out of range, so they
             // count only when the error is empty.
             return ParseNumber(v, o.rate) && o.rate > 0 && o.rate <= 1000
                        ? std::string()
                        : "--rate takes frames a second, above 0 and up to 1000";
         }},
        {"--noise",
         [](Options& o, std::string_view v) {
             return ParseNumber(v, o.noise) && o.noise >= 0 && o.noise <= 3 ? std::string()
                                                                            : "--noise takes a level from 0 to 3";
         }},
        {"--replay",
         [](Options& o, std::string_view v) {
             o.replay = std::filesystem::path(v);
             return std::string();
         }},
        {"--speed",
         [](Options& o, std::string_view v) {
             // Read into a local first, so that o.speed stays unset on a refusal. 0 is let through
             // apart from the range, as it means no pacing at all: 0.000001 passes, 0.0000001 does
             // not.
             double speed = 0;
             // Below a millionth, the player's clock could not count a capture's times.
             if (!ParseNumber(v, speed) || !(speed == 0 || (speed >= 1e-6 && speed <= 1e6)))
                 return std::string("--speed takes 0 or a factor from 0.000001 to 1000000: 1 the recorded pace, 2 "
                                    "twice as fast, 0 as fast as the line takes the bytes");
             o.speed = speed;
             return std::string();
         }},
        {"--replug",
         [](Options& o, std::string_view v) {
             double seconds = 0;
             // The range is written as a negated "inside" test because comparisons with NaN are
             // false: "nan" fails it and is refused, where "below 0.1 or above 86400" would let it
             // in.
             if (!ParseNumber(v, seconds) || !(seconds >= 0.1 && seconds <= 86400))
                 return std::string("--replug takes the seconds between drops of the line, from 0.1 to 86400");
             o.replug = seconds;
             return std::string();
         }},
        {"--away",
         [](Options& o, std::string_view v) {
             double seconds = 0;
             // 0 is a value of its own here, so whether --away was given shows only in the
             // optional, not in the number.
             if (!ParseNumber(v, seconds) || !(seconds >= 0 && seconds <= 3600))
                 return std::string("--away takes the seconds the line stays away, from 0 to 3600");
             o.away = seconds;
             return std::string();
         }},
        {"--orbit",
         [](Options& o, std::string_view v) {
             o.orbit = std::filesystem::path(v);
             return std::string();
         }},
        {"--write-elements",
         [](Options& o, std::string_view v) {
             o.write_elements = std::filesystem::path(v);
             return std::string();
         }},
        {"--site",
         [](Options& o, std::string_view v) {
             // Kept as text; main() has it parsed, and only when a satellite is to fly.
             o.site = std::string(v);
             return std::string();
         }},
        {"--pass-in",
         [](Options& o, std::string_view v) {
             double seconds = 0;
             // 0 asks for a pass that begins at once, and the optional tells it from no --pass-in
             // at all.
             if (!ParseNumber(v, seconds) || !(seconds >= 0 && seconds <= 3600))
                 return std::string("--pass-in takes the seconds until the pass begins, from 0 to 3600");
             o.pass_in = seconds;
             return std::string();
         }},
        {"--norad",
         [](Options& o, std::string_view v) {
             // 0 is refused because it stands for "not given" in the rules below and in main().
             if (!ParseNumber(v, o.norad) || o.norad < 1 || o.norad > 99999)
                 return std::string("--norad takes a catalogue number from 1 to 99999");
             return std::string();
         }},
        {"--sky-speed",
         [](Options& o, std::string_view v) {
             // The default of 1 doubles as "not given", so --sky-speed 1 is accepted even without
             // a satellite to fly. A factor below 1 is refused.
             if (!ParseNumber(v, o.sky_speed) || !(o.sky_speed >= 1 && o.sky_speed <= 1000))
                 return std::string("--sky-speed takes a factor from 1 to 1000");
             return std::string();
         }},
        {"--seed",
         [](Options& o, std::string_view v) {
             std::uint32_t seed = 0;
             // Read as an unsigned 32-bit number, so "-1" and "4294967296" are both refused
             // without a range check. Without a seed the living pass draws a fresh one.
             if (!ParseNumber(v, seed))
                 return std::string("--seed takes a whole number from 0 to 4294967295");
             o.seed = seed;
             return std::string();
         }},
    };
}

} // namespace

// Reading stops at the first error, and the options read up to then are returned with it. An
// option given twice keeps its last value.
Parsed ParseOptions(std::span<const std::string_view> args)
{
    const std::map<std::string_view, Setter> value_options = ValueOptions();
    Parsed parsed;
    for (std::size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool has_value = false;
        // Only the first equals sign splits, so --link=a=b gives the path a=b. Arguments with a
        // single dash are not split.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_value = true;
        }
        // With a value attached, as in --help=yes, a flag fits none of these branches, is not in
        // the table and ends as an unknown option.
        if ((arg == "--help" || arg == "-h") && !has_value) {
            parsed.options.help = true;
        } else if (arg == "--version" && !has_value) {
            parsed.options.version = true;
        } else if (arg == "--line-rate" && !has_value) {
            parsed.options.line_rate = true;
        } else if (const auto it = value_options.find(arg); it != value_options.end()) {
            // The next argument is taken whatever it looks like, so --site -33.9,18.4 works;
            // equally, --link --version makes a link named --version. Stepping i keeps the value
            // from being read again as an option.
            if (!has_value && i + 1 < args.size()) {
                value = args[++i];
                has_value = true;
            }
            // --rate as the last argument needs a value, while --rate= has one, the empty text,
            // which the setter then refuses as no number.
            parsed.error = has_value ? it->second(parsed.options, value) : std::string(arg) + " needs a value";
        } else {
            // The argument is shown as typed, with its equals sign and value, since arg may have
            // been shortened above.
            parsed.error = "unknown option " + std::string(args[i]);
        }
    }
    const Options& o = parsed.options;
    // A setter's message must not be replaced by one about combinations, which would judge options
    // only partly read.
    if (!parsed.error.empty())
        return parsed;
    // The first broken rule is the one told. Most tests ask whether an optional is set, not what
    // it holds, so --speed 0 without --replay is refused too. main() reads site and write_elements
    // on the strength of the rules about --orbit and --pass-in.
    if (o.speed && !o.replay)
        parsed.error = "--speed goes with --replay";
    else if (o.replug && !o.link)
        parsed.error = "--replug needs --link: the line comes back at that path";
    else if (o.replug && o.replay)
        parsed.error = "--replug goes with the living pass, not with --replay";
    else if (o.away && !o.replug)
        parsed.error = "--away goes with --replug";
    else if (o.orbit && o.pass_in)
        parsed.error = "--orbit and --pass-in are two ways to fly: give one";
    else if ((o.orbit || o.pass_in) && !o.site)
        parsed.error = "the satellite flies over a place: give --site LAT,LON[,ALT]";
    else if (o.pass_in.has_value() != o.write_elements.has_value())
        parsed.error = "--pass-in and --write-elements go together";
    else if ((o.orbit || o.pass_in) && o.replay)
        parsed.error = "--orbit and --pass-in fly the living pass, not --replay";
    else if (o.site && !o.orbit && !o.pass_in)
        parsed.error = "--site goes with --orbit or --pass-in";
    else if ((o.sky_speed != 1 || o.norad) && !o.orbit && !o.pass_in)
        parsed.error = "--sky-speed and --norad go with --orbit or --pass-in";
    return parsed;
}

// Ranges and defaults are written out by hand here, so a change to a setter's limits or to a
// default has to be made in this text as well.
std::string HelpText()
{
    // The raw string starts right after its bracket, so there is no blank line at the top, and it
    // ends with a line end, so the caller adds none.
    return R"(Usage: phtsim [options]

Plays the PHT ground terminal on a pseudo-terminal for the Nobrel station.
Prints the path of the station's side (e.g. /dev/pts/3) as the only line on
standard output, then runs until interrupted (Ctrl-C, SIGINT or SIGTERM).

It plays a living TAVRIK-1 pass: every telemetry frame kind in turn, with
main voltage and currents following a sunlit/eclipse orbit sped up to 90 s,
drifting temperatures, sun sensors following a slow spin, states and counters
that change now and then, and an uptime frame every second. Images on board
are served when the station asks for one ('D', then the image number); the
telemetry pauses during the transfer.

Options:
  --link PATH     also make PATH a symlink to the station's side (removed
                  again on exit); give the station PATH as its port name
  --rate FPS      telemetry frames a second, uptime not counted (default 4)
  --noise LEVEL   line trouble: 0 none (default), 1 a stray byte now and
                  then, 2 more stray bytes, cut frames and pauses, 3 heavy:
                  bursts that hold lead bytes, cut frames, long pauses and
                  frames split by short gaps; image blocks with a bad check
                  byte (1 in 100 at level 1, some of them lost), from level 2
                  also seven seconds of silence before a block now and then
  --images DIR    serve the files of DIR, in name order, as images 0, 1, 2 ...
                  (each up to 371712 bytes, a shorter one padded with zeros);
                  without it four generated test images 0 to 3 are on board
  --seed N        seed of the random parts, so a run can be repeated
                  (default: a fresh seed each run)
  --line-rate     send image blocks at the pace of 57600 baud (about 45 ms a
                  block) instead of as fast as the pseudo-terminal takes them
  --replay FILE   instead of the living pass, play a capture the station made
                  (nobrel --capture FILE): every chunk of bytes at its recorded
                  time, counted from the moment the station opens the line;
                  then the line stays open, quiet, until interrupted. The file
                  is read as it plays, so its size does not matter; a last
                  line cut short (a kill, a full disk) is told and left out
  --speed X       with --replay: 1 the recorded pace (default), 2 twice as
                  fast, 0.5 half as fast (down to 0.000001), 0 as fast as the
                  line takes them
  --replug SECS   every SECS seconds the line drops as a USB adapter pulled
                  out does (the station's side hangs up, the --link goes) and
                  comes back at the --link path after --away seconds, as
                  another pseudo-terminal; needs --link. The pass plays on
                  meanwhile; what it sends while the line is away is lost
  --away SECS     with --replug: how long the line stays away (default 2)
  --orbit FILE    fly the satellite by the two-line elements in FILE (the
                  first set, or the --norad one): it is heard only while it
                  is above the horizon of --site, and silent otherwise; the
                  line stays open all the while
  --site LAT,LON[,ALT]
                  the station's place for --orbit and --pass-in: degrees
                  north and east, metres above the ellipsoid (default 0)
  --pass-in SECS  make up elements of a low orbit (about 95 minutes) whose
                  next pass over --site begins SECS seconds from now (0 to
                  3600), write them to the --write-elements file, and fly
                  them as --orbit does
  --write-elements FILE
                  where --pass-in writes its elements (name line TAVRIK-1)
  --norad N       the catalogue number of the set: the one --orbit reads,
                  the one --pass-in writes (default: the file's first set;
                  99999 for --pass-in)
  --sky-speed X   the sky's clock runs X times as fast as the wall's from
                  the start (1 to 1000, default 1), so that a pass takes
                  seconds; for tests. With it, --pass-in counts wall seconds
  --version       print the version and end
  --help, -h      show this text

Values of an option may also follow an equals sign: --rate=10.
)";
}

} // namespace phtsim::cli
