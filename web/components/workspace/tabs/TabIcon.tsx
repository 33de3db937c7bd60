import { FileBadge } from "@/components/shared";
import { documentKindOf, type DisplayedTab } from "@/lib/workspace/tabs";

/** The glyph of a registered kind, a web glyph, the file badge, or a note glyph. */
export function TabIcon({ tab }: { tab: Pick<DisplayedTab, "kind" | "relPath" | "isKindDoc" | "isWeb"> }) {
  if (tab.isKindDoc)
    return (
      <span className="orv-tab__glyph" aria-hidden="true">
        {documentKindOf(tab.relPath)?.glyph ?? "\u25A1"}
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
