import { FileBadge } from "@/components/shared";
import type { DisplayedTab } from "@/lib/workspace/tabs";

/** A terminal glyph, a web glyph, the file badge, or a note glyph. */
export function TabIcon({ tab }: { tab: Pick<DisplayedTab, "kind" | "relPath" | "isTerminal" | "isWeb"> }) {
  if (tab.isTerminal)
    return (
      <span className="orv-tab__glyph" aria-hidden="true">
        {">_"}
      </span>
    );
  if (tab.isWeb)
    return (
      <span className="orv-tab__glyph" aria-hidden="true">
        {"\u25CE"}
      </span>
    );
  if (tab.kind === "markdown")
    return (
      <span className="orv-tab__glyph" aria-hidden="true">
        {"\u2261"}
      </span>
    );
  return <FileBadge kind={tab.kind} name={tab.relPath} className="orv-tab__badge" />;
}
