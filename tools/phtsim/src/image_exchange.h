// The PHT's side of an image download, driven byte by byte by what the
// station sends; it writes its answers and blocks into the output queue.
#pragma once

#include "output_queue.h"
#include "phtsim/exchange_options.h"
#include "phtsim/image_store.h"

#include <optional>

namespace phtsim {

class ImageExchange {
public:
    void Configure(ExchangeOptions options) { options_ = std::move(options); }
    const ExchangeOptions& Options() const { return options_; }
    void SetImages(ImageStore images) { images_ = std::move(images); }
    const ImageStore& Images() const { return images_; }

    void OnByte(std::uint8_t b, Clock::time_point now, OutputQueue& out);
    void OnTime(Clock::time_point now, OutputQueue& out);
    std::optional<Clock::time_point> Deadline() const;

    bool Active() const { return state_ != State::Idle; }
    const ExchangeStats& Stats() const { return stats_; }

private:
    enum class State { Idle, AwaitNumber, Holding, AwaitAck, Silent };

    void Begin(Clock::time_point now, OutputQueue& out);
    void SendEarlyAnswer(OutputQueue& out);
    void OnNumber(std::uint8_t number, Clock::time_point now, OutputQueue& out);
    std::optional<std::uint8_t> Answer(std::uint8_t number, OutputQueue& out);
    void OnAcknowledgement(std::uint8_t b, Clock::time_point now, OutputQueue& out);
    void StartBlock(std::size_t index, Clock::time_point now, OutputQueue& out);
    void SendBlock(OutputQueue& out);

    ExchangeOptions options_;
    ImageStore images_;
    ExchangeStats stats_;

    State state_ = State::Idle;
    Bytes image_; // taken when accepted, so a store change cannot tear a transfer
    std::size_t block_ = 0;
    int sends_ = 0;                     // of the current block
    int naks_ = 0;                      // for the current block
    std::optional<std::uint8_t> early_; // the early answer of this exchange
    std::optional<Clock::time_point> early_due_;
    std::optional<Clock::time_point> hold_until_;
};

} // namespace phtsim
