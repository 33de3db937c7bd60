// Opening the settings' outside links (key pages, project pages) the way the rest of the window does.
import { useCallback } from "react";

import { openOutsideLink } from "@/lib/client";

export { providerKeyPage, projectPage } from "@/lib/client";

export function useOpenExternal(): (url: string) => void {
  return useCallback((url: string) => void openOutsideLink(url), []);
}
