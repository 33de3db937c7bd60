import { useFocusVerdictMap } from "@/lib/agents";

/** The screening's verdicts by item id. */
export const useFocusVerdicts = useFocusVerdictMap;
