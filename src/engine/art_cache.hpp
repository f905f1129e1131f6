#pragma once
// Rasterised pictures by name and size: each made once and shared by every
// screen that shows it, prepared ahead on worker threads in the order the
// screens are reached. A screen that asks for art still being made waits for
// it rather than show a hole.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/art_store.hpp"
#include "platform/platform.hpp"

namespace popjoy {

class ArtCache {
public:
    // `svg` maps picture names to their SVG text and `svg_hash` to its
    // content_hash; both outlive the cache and never change once it is used.
    ArtCache(Platform& platform, const std::map<std::string, std::string>& svg,
             const std::map<std::string, std::uint64_t>& svg_hash)
        : m_platform(platform), m_svg(svg), m_svg_hash(svg_hash) {}
    ~ArtCache();  // stops the workers; what they hold is dropped
    ArtCache(const ArtCache&) = delete;
    ArtCache& operator=(const ArtCache&) = delete;

    // The picture drawn `scale` stage units a unit, on the device's density:
    // made now when nothing is making it, waited for when a worker is.
    std::shared_ptr<const Bitmap> get(const std::string& picture, double scale);
    // Rasters are read from and kept between starts in the game's own cache
    // folder `cache` (empty: not kept).
    void keep_on_disk(const std::filesystem::path& cache);
    // Rasters read back from the disk, and written to it, so far.
    int disk_reads() const { return m_disk_reads; }
    int disk_writes() const { return m_disk_writes; }
    // Puts the picture on the queue; `first` puts it ahead of all else.
    void queue(const std::string& picture, double scale, bool first);
    // Makes everything queued before returning, on a few threads.
    void drain(bool pack);
    // From now on what is queued is made behind the screens, on worker threads,
    // once the first frame is shown: until then the first screen has the cores.
    void run_in_background();
    void first_frame_shown();
    bool in_background() const { return m_background; }
    // Holds the background workers (tests enter a screen before its art is made).
    void hold_workers(bool hold);
    // Until the background workers have made what was queued and pruned the disk (tests).
    void wait_until_pruned();
    // Drops every raster and the queue: they were made for another density.
    void forget();

    // Nothing queued, being made or waiting to be kept on disk.
    bool idle() const;
    // How often a screen asked for art still being prepared and waited.
    int waits() const;
    std::size_t size() const;

private:
    using Key = std::pair<std::string, double>;  // picture, bucketed scale
    double bucket(double scale) const;
    void queue_locked(const Key& key, bool first);
    std::shared_ptr<const Bitmap> rasterise(const Key& key, bool pack);
    std::shared_ptr<const Bitmap> make(const Key& key, bool pack);
    // Packs art made for a screen waiting on it and writes it to the disk.
    void keep(const Key& key, const std::shared_ptr<const Bitmap>& made);
    void work(bool background, bool pack);

    Platform& m_platform;
    const std::map<std::string, std::string>& m_svg;
    const std::map<std::string, std::uint64_t>& m_svg_hash;
    ArtStore m_store;  // set before any work starts
    std::atomic<int> m_disk_reads{0}, m_disk_writes{0};
    // Guards all below; the workers only ever read m_svg besides.
    mutable std::mutex m_mutex;
    std::condition_variable m_work_queued, m_art_done;
    std::map<Key, std::shared_ptr<const Bitmap>> m_cache;
    std::deque<Key> m_queue;
    std::set<Key> m_queued, m_running;
    std::deque<Key> m_unkept;  // made unpacked for a waiting screen: a worker packs it (and keeps it on disk)
    std::vector<std::thread> m_workers;
    bool m_stopping = false;
    bool m_background = false;
    bool m_hold = false;
    bool m_first_frame_shown = false;
    bool m_trimmed = false;
    bool m_pruned = false, m_prune_done = false;
    int m_waits = 0;
    std::thread::id m_owner = std::this_thread::get_id();
    mutable std::atomic<int> m_mask_step{1};  // pixels a stage unit, for hit-test masks
};

}  // namespace popjoy
