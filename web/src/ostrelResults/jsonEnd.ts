// Whether a text that failed to parse as JSON is a JSON text that stopped early (an unterminated
// string, an open object or list, a half-written literal) rather than one that went wrong. The JSON
// readers of the webview and of Chromium word their errors differently, so the answer comes from a
// scan of the text itself. The scan keeps its own stack, so deep nesting cannot exhaust the call stack.

export type JsonScan = 'complete' | 'truncated' | 'invalid';

type Expect = 'value' | 'valueOrClose' | 'key' | 'keyOrClose' | 'colon' | 'after';

const WHITE = new Set([' ', '\t', '\n', '\r']);
const LITERALS = ['true', 'false', 'null'];
const NUMBER_PREFIX = /-?\d*(?:\.\d*)?(?:[eE][+-]?\d*)?/y;
const NUMBER = /^-?(?:0|[1-9]\d*)(?:\.\d+)?(?:[eE][+-]?\d+)?$/;
// The beginnings of a number that more characters could still complete.
const NUMBER_START = /^-?(?:(?:0|[1-9]\d*)(?:\.\d*|(?:\.\d+)?[eE][+-]?\d*)?)?$/;

/** How a JSON text ends: a whole value, cut off before its end, or broken before that. */
export function scanJson(text: string): JsonScan {
  const length = text.length;
  const stack: string[] = [];
  let at = 0;
  let expect: Expect = 'value';

  // The end of the string opened at `at`, -1 when the text ends inside it, -2 when it is broken.
  const stringEnd = (): number => {
    let index = at + 1;
    while (index < length) {
      const char = text.charCodeAt(index);
      if (char === 0x22) return index + 1;
      if (char < 0x20) return -2;
      if (char === 0x5c) {
        const escape = text[index + 1];
        if (escape === undefined) return -1;
        if (escape === 'u') {
          const digits = text.slice(index + 2, index + 6);
          if (!/^[0-9a-fA-F]*$/.test(digits)) return -2;
          if (digits.length < 4) return -1;
          index += 6;
          continue;
        }
        if (!'"\\/bfnrt'.includes(escape)) return -2;
        index += 2;
        continue;
      }
      index += 1;
    }
    return -1;
  };

  for (;;) {
    while (at < length && WHITE.has(text[at] as string)) at += 1;
    if (at >= length) return stack.length === 0 && expect === 'after' ? 'complete' : 'truncated';
    const char = text[at] as string;
    switch (expect) {
      case 'value':
      case 'valueOrClose': {
        if (expect === 'valueOrClose' && char === ']') {
          stack.pop();
          at += 1;
          expect = 'after';
        } else if (char === '{') {
          stack.push('}');
          at += 1;
          expect = 'keyOrClose';
        } else if (char === '[') {
          stack.push(']');
          at += 1;
          expect = 'valueOrClose';
        } else if (char === '"') {
          const end = stringEnd();
          if (end === -1) return 'truncated';
          if (end === -2) return 'invalid';
          at = end;
          expect = 'after';
        } else if (char === '-' || (char >= '0' && char <= '9')) {
          NUMBER_PREFIX.lastIndex = at;
          const match = NUMBER_PREFIX.exec(text)?.[0] ?? '';
          const end = at + match.length;
          if (!NUMBER.test(match)) return end >= length && NUMBER_START.test(match) ? 'truncated' : 'invalid';
          at = end;
          expect = 'after';
        } else {
          const rest = text.slice(at, at + 5);
          const literal = LITERALS.find((word) => rest.startsWith(word));
          if (literal !== undefined) {
            at += literal.length;
            expect = 'after';
          } else if (at + rest.length >= length && LITERALS.some((word) => word.startsWith(rest))) {
            return 'truncated';
          } else {
            return 'invalid';
          }
        }
        break;
      }
      case 'key':
      case 'keyOrClose': {
        if (expect === 'keyOrClose' && char === '}') {
          stack.pop();
          at += 1;
          expect = 'after';
          break;
        }
        if (char !== '"') return 'invalid';
        const end = stringEnd();
        if (end === -1) return 'truncated';
        if (end === -2) return 'invalid';
        at = end;
        expect = 'colon';
        break;
      }
      case 'colon':
        if (char !== ':') return 'invalid';
        at += 1;
        expect = 'value';
        break;
      case 'after': {
        const close = stack[stack.length - 1];
        if (close === undefined) return 'invalid';
        if (char === ',') {
          at += 1;
          expect = close === '}' ? 'key' : 'value';
        } else if (char === close) {
          stack.pop();
          at += 1;
        } else {
          return 'invalid';
        }
        break;
      }
    }
  }
}
