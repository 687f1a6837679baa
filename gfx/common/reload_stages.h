// Where a reload's time goes, stage by stage: each part of the compile path
// and of the device adds the time of its stage where it runs, in whichever
// thread or process (the compile helper sends its own figures with each
// answer). A stage timed inside another one is taken out of the outer one,
// so that every millisecond is counted once. The reload benchmark reads the
// figures after each reload; nothing else does, and they cost a clock read
// at each stage's start and end.
#pragma once

enum class ReloadStage {
    readingFiles,     // the source and its includes, read from disk
    textStage,        // the pre-pass over the text and the checks on the tree
    glslang,          // parse, link, SPIR-V and glslang's optimizer
    spirvPasses,      // our passes over the SPIR-V and the register allocation
    translation,      // SPIR-V to GLSL, wherever it runs
    helperRoundTrip,  // the exchange with the compile helper, its compile aside
    glProgram,        // CreatePixelShader's GL compile and link
    textureFill,      // the texture shader, its program and the two fills
    count,
};
constexpr int kReloadStageCount = int(ReloadStage::count);

struct ReloadStageTimes {
    double ms[kReloadStageCount] = {};

    double& operator[](ReloadStage stage) { return ms[int(stage)]; }
    double operator[](ReloadStage stage) const { return ms[int(stage)]; }
    void add(const ReloadStageTimes& other);
    double total() const;
};

const char* reloadStageName(ReloadStage stage);

void addReloadStageTimes(const ReloadStageTimes& times);
// The figures added up since the last call, which starts them again.
ReloadStageTimes takeReloadStageTimes();

// Counts the time of its life to stage, but for the stages timed inside it.
class ReloadStageTimer {
public:
    explicit ReloadStageTimer(ReloadStage stage);
    ~ReloadStageTimer();
    ReloadStageTimer(const ReloadStageTimer&) = delete;
    ReloadStageTimer& operator=(const ReloadStageTimer&) = delete;

private:
    int outer_;
};
