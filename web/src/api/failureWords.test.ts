import { describe, expect, it } from 'vitest';
import { CLOUD_UNREACHABLE, ENGINE_ANSWER_UNREADABLE, ENGINE_ERROR, ENGINE_UNREACHABLE, failureInWords } from './failureWords';

// Each case: the text a failure came with, the sentence the user reads, and the detail kept under
// the disclosure (null: the text is its own sentence).
const cases: readonly [text: string, sentence: string, detail: string | null][] = [
  [
    "Could not connect to http://127.0.0.1:47791/api/llm/completion: Failed to connect to 127.0.0.1 port 47791 after 0 ms: Couldn't connect to server.",
    CLOUD_UNREACHABLE,
    "Could not connect to http://127.0.0.1:47791/api/llm/completion: Failed to connect to 127.0.0.1 port 47791 after 0 ms: Couldn't connect to server.",
  ],
  ['Failed to fetch', CLOUD_UNREACHABLE, 'Failed to fetch'],
  ['Could not connect to http://127.0.0.1:39001/completion: Connection refused.', ENGINE_UNREACHABLE, 'Could not connect to http://127.0.0.1:39001/completion: Connection refused.'],
  [
    'local engine error 500 Internal Server Error: {"error":{"code":500,"message":"Failed to parse input at pos 12: peg-native format","type":"server_error"}}',
    ENGINE_ANSWER_UNREADABLE,
    'Failed to parse input at pos 12: peg-native format',
  ],
  ['local engine error 503 Service Unavailable: Loading model', ENGINE_ERROR, 'Loading model'],
  ['local engine error 502 Bad Gateway: ', ENGINE_ERROR, '502 Bad Gateway'],
  ['The document is too long for this model.', 'The document is too long for this model.', null],
];

describe('a failure in the user\'s words', () => {
  it.each(cases)('%s', (text, sentence, detail) => {
    expect(failureInWords(text)).toMatchObject({ sentence, detail });
  });
});
