// The local-model settings ("orvane:mlx") with a setter that merges a change into them.
import { useCallback, useRef } from "react";

import { type MlxConfig, useMlxConfig } from "@/lib/settings";

export function useMlxSettings(): [MlxConfig, (patch: Partial<MlxConfig>) => void] {
  const [settings, set] = useMlxConfig();
  const latest = useRef(settings);
  latest.current = settings;
  const patch = useCallback(
    (p: Partial<MlxConfig>) => {
      const next = { ...latest.current, ...p };
      latest.current = next;
      set(next);
    },
    [set],
  );
  return [settings, patch];
}
