/** The caret at the head of a sidebar section, turned down while the section is open. */
export function SectionCaret({ open }: { open: boolean }) {
  return <span className={open ? "orv-section__caret orv-section__caret--open" : "orv-section__caret"} aria-hidden="true" />;
}
