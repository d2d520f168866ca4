// phtsim: the PHT ground terminal on a pseudo-terminal, for trying the station by hand.
#include "flying_sky.h"
#include "living_pass.h"
#include "options.h"
#include "replay.h"
#include "replug.h"

#include "orbit_options.h"

#include <QString>

#include <csignal>
#include <exception>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <random>
#include <vector>

// Turns the command line into one run on the pseudo-terminal: a replayed capture or a living pass.
// Options, capture, site and orbit are checked before the line is made, and a refusal there ends
// with 2; an exception later ends with 1. Standard output is kept for the station's path, the help
// and the version, while messages go to standard error.
int main(int argc, char** argv)
{
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const phtsim::cli::Parsed parsed = phtsim::cli::ParseOptions(args);
    if (!parsed.error.empty()) {
        std::cerr << "phtsim: " << parsed.error << "\nTry phtsim --help.\n";
        return 2;
    }
    const phtsim::cli::Options& options = parsed.options;
    if (options.help) {
        std::cout << phtsim::cli::HelpText();
        return 0;
    }
    if (options.version) {
        std::cout << PHTSIM_VERSION << '\n';
        return 0;
    }
    const double speed = options.speed.value_or(1.0);
    std::optional<phtsim::cli::CaptureSummary> capture;
    if (options.replay) {
        // Checked before a terminal exists, so a damaged capture is refused before the station has
        // anything to open.
        capture = phtsim::cli::CheckCapture(*options.replay, speed);
        if (!capture->error.empty()) {
            std::cerr << "phtsim: " << capture->error << '\n';
            return 2;
        }
        if (!capture->cut.empty())
            std::cerr << "phtsim: " << capture->cut << "; the " << capture->chunks << " whole chunks before it are "
                      << "played\n";
    }

    std::optional<phtsim::cli::FlyingSky> sky;
    if (options.orbit || options.pass_in) {
        // ParseOptions() refuses --orbit and --pass-in without --site, and --pass-in without
        // --write-elements, so the optionals read here and below hold values.
        const auto site = nobrel::orbit::ParseSite(QString::fromStdString(*options.site));
        if (!site.value) {
            std::cerr << "phtsim: " << site.error.toStdString() << '\n';
            return 2;
        }
        // A catalogue number of 0 means none was given: FromFile() then takes the first set, while
        // a made-up set needs a number and gets 99999.
        sky = options.orbit
                  ? phtsim::cli::FlyingSky::FromFile(*options.orbit, *site.value, options.norad, options.sky_speed)
                  : phtsim::cli::FlyingSky::Launch(*options.pass_in, *options.write_elements, *site.value,
                                                   options.norad ? options.norad : 99999, options.sky_speed);
        if (!sky->Ok()) {
            std::cerr << "phtsim: " << sky->Error() << '\n';
            return 2;
        }
        std::cerr << "phtsim: " << sky->Summary() << '\n';
    }

    // Blocked before any thread starts, so only sigtimedwait ever takes them; a
    // shell starts background jobs with SIGINT ignored, which would drop it unseen.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    try {
        phtsim::cli::ReplugLine line(options);
        // ParseOptions() refuses --replug together with --replay, so one terminal serves the whole
        // replay.
        if (capture)
            return phtsim::cli::RunReplay(line.Current(), *options.replay, *capture, speed, stop_signals);
        // The flush matters when the output is a pipe: a script waiting for the path would
        // otherwise get it only when the program ends.
        std::cout << line.Current().SlavePath() << std::endl;
        phtsim::cli::PlayLivingPass(line, options, stop_signals, sky ? &*sky : nullptr);
    } catch (const std::exception& error) {
        std::cerr << "phtsim: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
