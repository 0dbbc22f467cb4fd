/*
 * Fetches the time from a web address on a worker thread and decides on the game thread whether to
 * believe it. request() copies the address and limits into a job for Worker::post, run() carries
 * it through libcurl and leaves a Result, and poll() takes that, checks it against the believed
 * years and the device's clock, and stores the reading or the error. in_flight_ makes later
 * requests join the one under way. pending and done pass under the mutex, while a Transfer belongs
 * to the worker alone.
 */
#include "platform/kits/clock/network_clock.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/kits/clock/curl_library.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

/// No answer before this instant is believed (2020-01-01T00:00:00Z): the game did not exist.
constexpr UnixSeconds kEarliestBelievable = 1577836800;
/// Nor after the last day a date number is read for (9999-12-31T23:59:59Z).
constexpr UnixSeconds kLatestBelievable = 253402300799;
/// How long the worker sleeps when it has nothing to do; a new request wakes it at once.
constexpr int kIdleWaitMs = 1000;

bool http_address(std::string_view url) {
  auto starts = [&](std::string_view p) {
    if (url.size() <= p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  if (!starts("http://") && !starts("https://")) return false;
  for (char ch : url)
    if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7f) return false;
  return url.size() <= 2048;
}

UnixSeconds system_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

/// The worker thread and its libcurl multi handle (the library is opened before the first worker).
/// The game thread posts a job and later takes the result; both sit behind one mutex, and the multi
/// handle is touched only by the worker (except for `curl_multi_wakeup`, which may be called from
/// any thread).
struct NetworkClock::Worker {
  struct Job {
    std::string url;
    ClockLimits limits;
  };
  struct Result {
    std::optional<UnixSeconds> time;
    std::string why;
  };
  /// One transfer under way (its address is handed to libcurl, so it stays put).
  struct Transfer {
    Job job;
    CURL* easy = nullptr;
    std::string body, date_header;
    bool too_large = false;
  };

  const CurlLibrary& c;
  CURLM* multi = nullptr;
  std::atomic<bool> stop{false};
  std::mutex m;
  std::condition_variable answered;
  std::optional<Job> pending;         // guarded by m
  std::optional<Result> done;         // guarded by m
  std::atomic<bool> has_done{false};  // done is set: the game thread's check each frame takes no lock
  std::thread thread;

  explicit Worker(const CurlLibrary& lib) : c(lib) {
    multi = c.multi_init();
    thread = std::thread([this] { run(); });
  }
  ~Worker() {
    // The order matters: stop is set before the wakeup so that the woken loop sees it, and the
    // join comes before the cleanup so that run() has removed its easy handle and no longer uses
    // multi.
    stop = true;
    c.multi_wakeup(multi);
    thread.join();
    c.multi_cleanup(multi);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void post(Job job) {
    {
      std::lock_guard lock(m);
      pending = std::move(job);
    }
    // A wakeup sent while the worker is not in multi_poll ends its next poll at once, so a job
    // posted just before it goes to sleep does not wait out kIdleWaitMs.
    c.multi_wakeup(multi);
  }
  std::optional<Result> take() {
    if (!has_done.load(std::memory_order_acquire)) return std::nullopt;
    std::lock_guard lock(m);
    // Cleared under the lock the worker sets it under, so the flag and done stay in step; the
    // exchange hands each answer out once.
    has_done = false;
    return std::exchange(done, std::nullopt);
  }
  /// Waits at most `ms` for the answer (deterministic replays only).
  std::optional<Result> wait_take(long ms) {
    std::unique_lock lock(m);
    // The predicate lets an answer that came earlier return at once. After a timeout the result is
    // nullopt and poll() leaves the request in flight.
    answered.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done.has_value(); });
    has_done = false;
    return std::exchange(done, std::nullopt);
  }

  static size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t bytes = size * n;
    // Counts the bytes that really arrive, since a server need not announce a length. With a limit
    // of 65536 and 65000 bytes held, a chunk of 600 would make 65600 and is refused whole.
    if (t->body.size() + bytes > t->job.limits.max_body_bytes) {
      t->too_large = true;
      return 0;  // aborts the transfer
    }
    t->body.append(data, bytes);
    return bytes;
  }
  static size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * n);
    constexpr std::string_view kDate = "date:";
    if (line.size() > kDate.size()) {
      bool match = true;
      for (size_t i = 0; i < kDate.size() && match; ++i)
        match = std::tolower(static_cast<unsigned char>(line[i])) == kDate[i];
      if (match) t->date_header = std::string(line.substr(kDate.size(), 200));
    }
    return size * n;
  }

  CURL* start(Transfer& t) {
    CURL* e = c.easy_init();
    if (!e) return nullptr;
    c.easy_setopt(e, CURLOPT_URL, t.job.url.c_str());
    c.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 302 comes back as the final status and finish() refuses it.
    c.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    c.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t.job.limits.connect_timeout_ms);
    c.easy_setopt(e, CURLOPT_TIMEOUT_MS, t.job.limits.total_timeout_ms);
    c.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.job.limits.max_body_bytes));
    c.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Worker::on_body);
    c.easy_setopt(e, CURLOPT_WRITEDATA, &t);
    c.easy_setopt(e, CURLOPT_HEADERFUNCTION, &Worker::on_header);
    c.easy_setopt(e, CURLOPT_HEADERDATA, &t);
    c.easy_setopt(e, CURLOPT_USERAGENT, "sniper-clock/1");
    return e;
  }

  Result finish(Transfer& t, CURLcode rc) const {
    Result r;
    long status = 0;
    c.easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // Checked first because the abort in on_body reaches here as a plain write error, whose text
    // would hide the real reason.
    if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
      r.why = "the answer is larger than " + std::to_string(t.job.limits.max_body_bytes) + " bytes";
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
      r.why = "no answer within " + std::to_string(t.job.limits.total_timeout_ms) + " ms";
    } else if (rc != CURLE_OK) {
      r.why = c.easy_strerror(rc);
    } else if (status < 200 || status > 299) {
      r.why = "the server answered with status " + std::to_string(status);
    } else {
      r.time = read_clock_answer(t.date_header, t.body, r.why);
    }
    return r;
  }

  void run() {
    std::unique_ptr<Transfer> t;
    while (!stop) {
      // A job is taken up when no transfer is under way; one posted meanwhile waits in pending,
      // and a second would replace it.
      if (!t) {
        std::lock_guard lock(m);
        if (pending) {
          t = std::make_unique<Transfer>();
          t->job = std::move(*pending);
          pending.reset();
        }
      }
      if (t && !t->easy) {
        t->easy = start(*t);
        if (!t->easy || c.multi_add_handle(multi, t->easy) != CURLM_OK) {
          if (t->easy) c.easy_cleanup(t->easy);
          std::lock_guard lock(m);
          done = Result{std::nullopt, "the request could not be made"};
          has_done.store(true, std::memory_order_release);
          answered.notify_all();
          t.reset();
          continue;
        }
      }
      int running = 0;
      c.multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg* msg = c.multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE || !t || msg->easy_handle != t->easy) continue;
        // The result is read before multi_remove_handle, after which msg is no longer valid, and
        // finish() needs the easy handle before easy_cleanup frees it.
        Result r = finish(*t, msg->data.result);
        c.multi_remove_handle(multi, t->easy);
        c.easy_cleanup(t->easy);
        t.reset();
        std::lock_guard lock(m);
        done = std::move(r);
        has_done.store(true, std::memory_order_release);
        answered.notify_all();
      }
      c.multi_poll(multi, nullptr, 0, kIdleWaitMs, nullptr);
    }
    // An easy handle has to leave the multi handle before multi_cleanup, which the destructor
    // calls after joining.
    if (t && t->easy) {
      c.multi_remove_handle(multi, t->easy);
      c.easy_cleanup(t->easy);
    }
  }
};

NetworkClock::NetworkClock(Game& game) : game_(game) {}

NetworkClock::~NetworkClock() = default;

bool NetworkClock::set_address(std::string_view url) {
  if (!http_address(url)) {
    address_.clear();
    refused_ = std::string(url.substr(0, 200));
    return false;
  }
  refused_.clear();
  address_ = std::string(url);
  return true;
}

void NetworkClock::request() {
  if (in_flight_) return;
  // Set before the early returns below, so that a missing address or library still counts as a
  // request and poll() can report the failure.
  in_flight_ = true;
  requested_frame_ = game_.time().frame_count;
  if (address_.empty()) return;  // poll() reports it
  if (!worker_) {
    const CurlLibrary* lib = curl_library(unavailable_);
    if (!lib) return;  // poll() reports it
    worker_ = std::make_unique<Worker>(*lib);
  }
  worker_->post({address_, limits_});
}

bool NetworkClock::poll() {
  // Callers sharing a request end here once one of them has taken the answer.
  if (!in_flight_) return true;
  // The common case while a request is under way: one atomic load, nothing else.
  if (worker_ && limits_.replay_frames <= 0 && !address_.empty() &&
      !worker_->has_done.load(std::memory_order_acquire))
    return false;
  // r stays empty while there is nothing to take. With replay_frames 3, a request made at frame
  // 100 is left alone until frame 103 even if its answer is in; then the wait runs one second past
  // the total timeout, so that libcurl's own timeout can arrive as an answer.
  std::optional<Worker::Result> r;
  if (address_.empty())
    r = Worker::Result{std::nullopt, refused_.empty()
                                         ? "no address is set"
                                         : "\"" + refused_ + "\" is not an http or https address"};
  else if (!worker_)
    r = Worker::Result{std::nullopt, unavailable_};
  else if (limits_.replay_frames <= 0)
    r = worker_->take();
  else if (game_.time().frame_count >= requested_frame_ + static_cast<uint64_t>(limits_.replay_frames))
    r = worker_->wait_take(limits_.total_timeout_ms + 1000);
  if (!r) return false;
  in_flight_ = false;
  ++answers_;
  disagrees_ = false;
  std::string why = std::move(r->why);
  if (r->time) {
    UnixSeconds t = *r->time;
    // With the default window of 86400 seconds, an answer exactly one day from this clock passes
    // and one 86401 seconds away is refused, in either direction.
    UnixSeconds device = limits_.device_now ? limits_.device_now() : system_now();
    if (t < kEarliestBelievable || t > kLatestBelievable)
      why = "the answer's time " + std::to_string(t) + " is outside the years the game believes";
    else if (limits_.max_skew_seconds > 0 &&
             (t - device > limits_.max_skew_seconds || device - t > limits_.max_skew_seconds)) {
      why = "the answer's date " + std::to_string(date_number(t)) + " is too far from the device's date " +
            std::to_string(date_number(device));
      disagrees_ = true;
    } else {
      has_time_ = true;
      error_.clear();
      unix_ = t;
      date_ = date_number(t);
      time_ = time_of_day(t);
      return true;
    }
  }
  has_time_ = false;
  error_ = why;
  game_.log().log("NetworkClock: no time from " +
                  (address_.empty() ? std::string("(no address)") : address_) + ": " + why);
  return true;
}

Routine NetworkClock::fetch() {
  request();
  // A missing address or library is known already, so the routine ends here without waiting.
  if (poll()) co_return;
  co_await until([this] { return poll(); });
}

NetworkClock& network_clock_of(Game& game) {
  if (auto* c = game.service<NetworkClock>()) return *c;
  auto& c = game.set_service(std::make_shared<NetworkClock>(game));
  // A refused setting still leaves a working service, whose fetches fail with the reason until an
  // address is set.
  c.set_address(game.manifest().setting("network_clock"));
  return c;
}

}  // namespace sg
