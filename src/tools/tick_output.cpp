/*
 * Passes each stage of a simulation run on to a list of outputs, and implements those outputs: CSV
 * rows, drawn frames and saved scenes. A run opens them, gives them the state before its first
 * tick, then the state after each tick, and finishes them. Failures travel two ways: a frame that
 * cannot be written returns false from after_tick at once, while the CSV and save outputs keep a
 * flag and return it from finish. The factories at the end hand the file-local classes out as
 * TickOutput pointers.
 */
#include "tools/tick_output.h"

#include "scena/scena.h"
#include "scena/sim.h"

namespace sim {

bool TickOutputs::open(FILE* err) {
    // The first failure ends the loop: outputs added later are not opened, and those already open
    // get no finish from here.
    for (const auto& o : outputs_)
        if (!o->open(err)) return false;
    return true;
}

bool TickOutputs::draws_at(Tick tick) const {
    for (const auto& o : outputs_)
        if (o->draws_at(tick)) return true;
    return false;
}

void TickOutputs::start(Tick tick, Scenario& sc, FILE* err) {
    for (const auto& o : outputs_) o->start(tick, sc, err);
}

bool TickOutputs::after_tick(Tick tick, Scenario& sc, FILE* err) {
    // A false skips the outputs added after the failing one for this tick. Added as trace, frames,
    // saves, a failed frame leaves the trace row written and the save not attempted.
    for (const auto& o : outputs_)
        if (!o->after_tick(tick, sc, err)) return false;
    return true;
}

bool TickOutputs::finish(Tick last, Scenario& sc, FILE* err) {
    bool ok = true;
    // The call stands left of && so that it runs even when ok is already false; the other way
    // round, one failure would leave later CSV files uncommitted.
    for (const auto& o : outputs_) ok = o->finish(last, sc, err) && ok;
    return ok;
}

namespace {

/// A CSV written every `every` ticks through a temporary; a failed write stops the rows and
/// the file is dropped at the end.
class CsvOutput : public TickOutput {
  public:
    // Keeps the pointer `what`, not its text, so it must outlive the output. `every` must not be
    // zero, as after_tick divides by it.
    CsvOutput(const char* what, std::string path, Tick every)
        : what_(what), path_(std::move(path)), every_(every) {}

    bool open(FILE* err) override {
        if (file_.open(path_)) return true;
        std::fprintf(err, "vorlan-sim: cannot create the %s file %s: %s\n", what_, path_.c_str(),
                     file_.error().c_str());
        return false;
    }
    void start(Tick tick, Scenario& sc, FILE*) override {
        // The starting state is written whatever `every` is: a run from tick 7 with every 5 has
        // rows for 7, 10 and 15.
        ok_ = header(file_.get()) && rows(file_.get(), tick, sc);
    }
    bool after_tick(Tick tick, Scenario& sc, FILE*) override {
        // Once ok_ is false it stays false, and the run still goes on; finish reports the failure.
        if (ok_ && tick % every_ == 0) ok_ = rows(file_.get(), tick, sc);
        return true;
    }
    bool finish(Tick, Scenario&, FILE* err) override {
        if (!ok_) {
            file_.discard();
            std::fprintf(err, "vorlan-sim: writing the %s file %s failed\n", what_, path_.c_str());
            return false;
        }
        // Even when every row was written the commit can fail, and then file_ holds the reason to
        // print.
        if (file_.commit()) return true;
        std::fprintf(err, "vorlan-sim: writing the %s file %s failed: %s\n", what_, path_.c_str(),
                     file_.error().c_str());
        return false;
    }

  protected:
    // The two hooks a concrete CSV supplies; a false from either becomes ok_ and ends the writing.
    virtual bool header(FILE* fp) const = 0;
    virtual bool rows(FILE* fp, Tick tick, const Scenario& sc) const = 0;

  private:
    const char* what_;
    std::string path_;
    Tick every_;
    OutputFile file_;
    bool ok_ = true;
};

class TraceOutput : public CsvOutput {
  public:
    TraceOutput(const std::string& path, Tick every) : CsvOutput("trace", path, every) {}

  protected:
    bool header(FILE* fp) const override { return write_trace_header(fp); }
    bool rows(FILE* fp, Tick tick, const Scenario& sc) const override {
        return write_trace_rows(fp, tick, sc);
    }
};

class RecordOutput : public CsvOutput {
  public:
    RecordOutput(const std::string& path, Tick every, Recorder recorder)
        : CsvOutput("record", path, every), recorder_(std::move(recorder)) {}

  protected:
    bool header(FILE* fp) const override { return recorder_.write_header(fp); }
    bool rows(FILE* fp, Tick tick, const Scenario& sc) const override {
        return recorder_.write_rows(fp, tick, sc);
    }

  private:
    // Held by value, so the bound neurons live as long as the output does.
    Recorder recorder_;
};

/// A frame after every `every` ticks; a frame that cannot be written ends the run.
class FrameOutput : public TickOutput {
  public:
    FrameOutput(std::string dir, Tick every, Canvas can)
        : dir_(std::move(dir)), every_(every), can_(can) {}

    bool open(FILE* err) override {
        std::string error;
        if (writer_.open(dir_, error)) return true;
        std::fprintf(err, "vorlan-sim: %s\n", error.c_str());
        return false;
    }
    // after_tick asks this same test, so what the run is told and what is drawn agree; otherwise a
    // tick's wind turn could be made twice or left out.
    bool draws_at(Tick tick) const override { return tick % every_ == 0; }
    // The starting state gets no frame: from tick 0 with every 10, the first follows tick 10.
    void start(Tick, Scenario&, FILE*) override {}
    bool after_tick(Tick tick, Scenario& sc, FILE* err) override {
        if (!draws_at(tick)) return true;
        std::string error;
        if (writer_.write(sc, can_, error)) return true;
        std::fprintf(err, "vorlan-sim: %s\n", error.c_str());
        return false;
    }
    bool finish(Tick, Scenario&, FILE*) override { return true; }

  private:
    std::string dir_;
    Tick every_;
    Canvas can_;
    FrameWriter writer_;
};

/// The saves due at each tick; one that cannot be written is reported at once and fails the
/// run at its end, and the run goes on.
class SaveOutput : public TickOutput {
  public:
    SaveOutput(std::vector<SaveAt> saves, int show_sight)
        : saves_(std::move(saves)), show_sight_(show_sight) {}

    bool open(FILE*) override { return true; }
    // A save due at the starting tick is written here, before any tick has run.
    void start(Tick tick, Scenario& sc, FILE* err) override { save(tick, sc, err); }
    bool after_tick(Tick tick, Scenario& sc, FILE* err) override {
        save(tick, sc, err);
        return true;
    }
    bool finish(Tick, Scenario&, FILE*) override { return ok_; }

  private:
    void save(Tick tick, Scenario& sc, FILE* err) {
        // Only ever set to false, so a later save that succeeds does not hide an earlier failure.
        if (!write_due_saves(saves_, tick, sc, show_sight_, err)) ok_ = false;
    }

    std::vector<SaveAt> saves_;
    int show_sight_;
    bool ok_ = true;
};

}  // namespace

std::unique_ptr<TickOutput> trace_output(const std::string& path, Tick every) {
    return std::make_unique<TraceOutput>(path, every);
}

std::unique_ptr<TickOutput> record_output(const std::string& path, Tick every, Recorder recorder) {
    return std::make_unique<RecordOutput>(path, every, std::move(recorder));
}

std::unique_ptr<TickOutput> frame_output(const std::string& dir, Tick every,
                                         const std::optional<FrameView>& view, const Scenario& sc) {
    // The canvas is worked out once, from the scene as it stands at this call, and kept for the
    // whole run.
    return std::make_unique<FrameOutput>(dir, every, frame_canvas(sc, view));
}

std::unique_ptr<TickOutput> save_output(std::vector<SaveAt> saves, int show_sight) {
    return std::make_unique<SaveOutput>(std::move(saves), show_sight);
}

}  // namespace sim
