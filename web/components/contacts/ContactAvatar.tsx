import { initials } from "@/lib/contacts";

export function ContactAvatar({ name, url, size = 32 }: { name: string; url?: string; size?: number }) {
  if (url) return <img className="orv-contacts__avatar" src={url} alt="" width={size} height={size} />;
  return (
    <span
      className="orv-contacts__avatar orv-contacts__avatar--initials"
      style={{ width: size, height: size, fontSize: size * 0.4 }}
      aria-hidden="true"
    >
      {initials(name)}
    </span>
  );
}
