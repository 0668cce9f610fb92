// Ids made on the page: a prefix, the milliseconds since the epoch and seven random base-36 characters.

function randomSuffix(): string {
  const bytes = new Uint8Array(7);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, (byte) => (byte % 36).toString(36)).join('');
}

export const newId = (prefix: 'msg' | 'att' | 'q', now: number = Date.now()): string => `${prefix}_${now}_${randomSuffix()}`;
