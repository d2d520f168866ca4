/*
 * The callers' side of a terminal whose line is served by a thread of its own. Calls work under
 * one mutex, apart from SlavePath, whose string does not change. Output is only queued here; the
 * line thread is then woken to write it. The waiting calls sleep on a condition variable, which
 * that thread signals after each of its rounds, and return false if the timeout passes first.
 */
#include "line_speed.h"
#include "terminal_impl.h"

namespace phtsim {

Terminal::Impl::Impl() : slave_path(pty.SlavePath()), thread(&Impl::Run, this) {}

Terminal::Impl::~Impl()
{
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    // The thread may be asleep in poll() and would not see stop without a wake-up. The join comes
    // after the lock is released, because the thread takes the mutex again before it can leave its
    // loop.
    Poke();
    thread.join();
}

Terminal::Terminal() : impl_(std::make_unique<Impl>()) {}

Terminal::~Terminal() = default;

const std::string& Terminal::SlavePath() const
{
    return impl_->slave_path;
}

void Terminal::Link(const std::filesystem::path& link)
{
    std::lock_guard lock(impl_->mutex);
    // The old link goes first, so if the new one cannot be made, none is left.
    impl_->link.reset();
    impl_->link.emplace(link, impl_->slave_path);
}

void Terminal::Send(Bytes bytes)
{
    std::lock_guard lock(impl_->mutex);
    // Bytes for a closed line are dropped silently, as nothing would ever take them off the queue.
    if (!impl_->line_open)
        return;
    impl_->out.Push(std::move(bytes));
    impl_->Poke();
}

void Terminal::Play(const Script& script)
{
    std::lock_guard lock(impl_->mutex);
    if (!impl_->line_open)
        return;
    // A step fills only one of the two, and the queue ignores the empty one. The lock is held
    // throughout, so no other output gets in between the steps.
    for (const Step& step : script.Steps()) {
        impl_->out.Push(step.bytes);
        impl_->out.PushPause(step.pause);
    }
    impl_->Poke();
}

void Terminal::StopPlay()
{
    std::lock_guard lock(impl_->mutex);
    // Empties the whole queue, including answers of an image exchange and bytes from Send that
    // have not left yet.
    impl_->out.Clear();
    impl_->changed.notify_all();
}

// A pause still running counts as output, so idle comes only after a trailing pause has ended.
bool Terminal::WaitIdle(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [this] { return impl_->out.Idle(); });
}

std::uint64_t Terminal::BytesWritten() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->written;
}

std::size_t Terminal::PendingBytes() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->out.PendingBytes();
}

Bytes Terminal::Received() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

bool Terminal::WaitForReceived(std::size_t count, std::chrono::milliseconds timeout) const
{
    return WaitForReceived([count](const Bytes& received) { return received.size() >= count; }, timeout);
}

// The predicate runs with the mutex held, so it must not call back into this Terminal: the mutex
// is not recursive.
bool Terminal::WaitForReceived(const std::function<bool(const Bytes&)>& done, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return done(impl_->received); });
}

std::vector<std::uint32_t> Terminal::ReceivedSpeeds() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->received_speeds;
}

std::uint32_t Terminal::LineSpeed() const
{
    // Under the lock: the line thread closes the descriptor only while holding it.
    std::lock_guard lock(impl_->mutex);
    return impl_->pty.IsOpen() ? phtsim::LineSpeed(impl_->pty.Fd()) : 0;
}

void Terminal::ClearReceived()
{
    std::lock_guard lock(impl_->mutex);
    // Both are cleared together to keep one speed per received byte.
    impl_->received.clear();
    impl_->received_speeds.clear();
}

void Terminal::CloseLine()
{
    std::unique_lock lock(impl_->mutex);
    // Waits without a timeout for the line thread to act; a line already closed returns at once.
    impl_->close_requested = true;
    impl_->Poke();
    // The line thread closes it, so the fd is never closed under its poll().
    impl_->changed.wait(lock, [this] { return !impl_->line_open; });
}

bool Terminal::LineOpen() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->line_open;
}

void Terminal::SetImages(ImageStore images)
{
    std::lock_guard lock(impl_->mutex);
    impl_->exchange.SetImages(std::move(images));
}

ImageStore Terminal::Images() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->exchange.Images();
}

Bytes Terminal::ImageBytes(std::uint8_t number) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->exchange.Images().ImageBytes(number);
}

void Terminal::SetExchange(ExchangeOptions options)
{
    std::lock_guard lock(impl_->mutex);
    impl_->exchange.Configure(std::move(options));
    // The thread may be sleeping towards a deadline worked out from the old options.
    impl_->Poke();
}

ExchangeOptions Terminal::Exchange() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->exchange.Options();
}

bool Terminal::ExchangeActive() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->exchange.Active();
}

bool Terminal::WaitExchangeIdle(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [this] { return !impl_->exchange.Active(); });
}

ExchangeStats Terminal::Stats() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->exchange.Stats();
}

} // namespace phtsim
