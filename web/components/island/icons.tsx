// The island's pictograms: the hexagon mark, the agents' and Discord's marks, a decision flag.

/** A regular hexagon filling a 100 × 100 view box. */
export function HexMark({ size }: { size: number }) {
  return (
    <svg className="orv-island__mark" width={size} height={size} viewBox="0 0 100 100" aria-hidden="true">
      <polygon points="50,0 93.3,25 93.3,75 50,100 6.7,75 6.7,25" fill="currentColor" />
    </svg>
  );
}

export function ClaudeIcon() {
  return (
    <svg className="orv-island__icon orv-island__icon--claude" width="12" height="12" viewBox="0 0 24 24" aria-hidden="true">
      <path d="M12 2l2.2 7.8L22 12l-7.8 2.2L12 22l-2.2-7.8L2 12l7.8-2.2z" fill="currentColor" />
    </svg>
  );
}

export function CodexIcon() {
  return (
    <svg className="orv-island__icon orv-island__icon--codex" width="12" height="12" viewBox="0 0 24 24" aria-hidden="true">
      <circle cx="12" cy="12" r="9" fill="none" stroke="currentColor" strokeWidth="2.5" />
      <path d="M8 10l3 2-3 2M13 15h3" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" />
    </svg>
  );
}

export function DiscordIcon({ label }: { label?: string }) {
  return (
    <svg className="orv-island__icon orv-island__icon--discord" width="14" height="14" viewBox="0 0 24 24" role={label ? "img" : undefined} aria-label={label} aria-hidden={label ? undefined : true}>
      <path
        d="M19 5.5A16 16 0 0 0 15 4l-.5 1a14 14 0 0 0-5 0L9 4a16 16 0 0 0-4 1.5C2.5 9.3 1.8 13 2.1 16.6A16 16 0 0 0 7 19l1-1.6a10 10 0 0 1-1.6-.8l.4-.3a11.5 11.5 0 0 0 10.4 0l.4.3-1.6.8L17 19a16 16 0 0 0 4.9-2.4c.4-4.2-.7-7.9-2.9-11.1zM9 14.5c-1 0-1.7-.9-1.7-2s.8-2 1.7-2 1.7.9 1.7 2-.8 2-1.7 2zm6 0c-1 0-1.7-.9-1.7-2s.8-2 1.7-2 1.7.9 1.7 2-.8 2-1.7 2z"
        fill="currentColor"
      />
    </svg>
  );
}

export function DecisionIcon() {
  return (
    <svg className="orv-island__icon orv-island__icon--decision" width="11" height="11" viewBox="0 0 24 24" aria-hidden="true">
      <path d="M5 21V4h11l-2 4 2 4H7" fill="none" stroke="currentColor" strokeWidth="2.4" strokeLinejoin="round" />
    </svg>
  );
}

export function Pulse() {
  return (
    <span className="orv-island__pulse" aria-hidden="true">
      <i />
      <i />
      <i />
    </span>
  );
}
