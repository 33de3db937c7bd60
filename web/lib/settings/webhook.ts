// Posting to a Discord webhook: the activity relay's fallback road and the settings' test button.
export const WEBHOOK_TEST_TEXT = "✅ orvane Discord 알림 테스트";
export const WEBHOOK_TIMEOUT_MS = 10_000;
export const WEBHOOK_MAX = 2_000;

/** At most `max` UTF-16 code units, never ending inside a surrogate pair. */
function cutUnits(text: string, max: number): string {
  if (text.length <= max) return text;
  const high = text.charCodeAt(max - 1);
  return text.slice(0, high >= 0xd800 && high <= 0xdbff ? max - 1 : max);
}

/** Posts a text (cut to 2,000 code units, mentioning nobody); true for any 2xx answer. */
export async function postWebhook(address: string, text: string, fetcher: typeof fetch = fetch): Promise<boolean> {
  const url = address.trim();
  const content = text.trim();
  if (!url || !content) return false;
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), WEBHOOK_TIMEOUT_MS);
  try {
    const res = await fetcher(url, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ content: cutUnits(content, WEBHOOK_MAX), allowed_mentions: { parse: [] } }),
      signal: abort.signal,
    });
    return res.status >= 200 && res.status < 300;
  } catch {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

export function testWebhook(address: string, name?: string, fetcher?: typeof fetch): Promise<boolean> {
  return postWebhook(address, name?.trim() ? `${WEBHOOK_TEST_TEXT} — ${name.trim()}` : WEBHOOK_TEST_TEXT, fetcher);
}
