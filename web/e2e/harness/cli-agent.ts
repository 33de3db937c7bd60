// CLI agent runs in the desktop's web view: the model service's run, which takes a CLI agent's
// run to the desktop's agent runner when no provider does (none is registered in this bundle).
export { runCliAgent } from "@/lib/ai";
