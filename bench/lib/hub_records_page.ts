// What the hub-records page benchmark puts into the page: the AI run log's record and reader.
export {
  RUN_LOG_SETTINGS_KEY,
  readRuns,
  recordRun,
  runLogKey,
  runLogSizeBytes,
} from "@/lib/agents";
