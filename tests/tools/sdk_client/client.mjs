// The official MCP TypeScript client talks to quorvix-mcp over stdio, as the
// `claude` tool and the MCP Inspector do: it starts the server, keeps its
// input open and waits for each answer.
//   node client.mjs QUORVIX_MCP
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const server = process.argv[2];
assert.ok(server, 'usage: node client.mjs QUORVIX_MCP');

// Seconds since 2001-01-01 UTC, as info.json stores dates.
const referenceSeconds = (iso) => Date.parse(iso) / 1000 - 978307200;

const recordings = [
  {
    info: {
      id: '2025-03-04_100000', title: '定例ミーティング', date: referenceSeconds('2025-03-04T10:00:00+09:00'),
      duration: 1800, audioName: 'audio.m4a', attendees: ['山田 <yamada@example.com>'], tags: ['見積'],
    },
    files: {
      'transcript.txt': '[00:00] 自分：始めます\n[00:05] 山田：来週までに見積もりを送ります\n',
      'summary_議事録.md': '## 決まったこと\n- 見積もりを送る',
    },
  },
  {
    info: {
      id: '2025-03-05_090000', title: '1on1', date: referenceSeconds('2025-03-05T09:00:00+09:00'),
      duration: 600, audioName: 'audio.m4a',
    },
    files: { 'transcript.txt': '[00:00] 自分：雑談です\n' },
  },
  {
    // Longer than the 10 MB the client takes in one message: read in parts.
    info: {
      id: '2025-03-06_090000', title: '長い合宿', date: referenceSeconds('2025-03-06T09:00:00+09:00'),
      duration: 36000, audioName: 'audio.m4a',
    },
    files: {
      'transcript.txt': Array.from({ length: 120000 },
        (_, i) => `[${String(Math.floor(i / 60)).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}] 相手：` +
          `${i}番目の発言です。見積もりの話が続きます、😀 ${'長'.repeat(i % 50)}\n`).join(''),
    },
  },
];

const home = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvix-mcp-sdk-'));
const root = path.join(home, 'Quorvix', 'recordings');
for (const { info, files } of recordings) {
  const folder = path.join(root, info.id);
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'info.json'), JSON.stringify(info));
  for (const [name, text] of Object.entries(files))
    fs.writeFileSync(path.join(folder, name), text);
}

// A server that does not answer fails the test in seconds, not at ctest's timeout.
const timeout = { timeout: 5000 };
const textOf = (result) => {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return result.content[0].text;
};
const call = async (name, args) => {
  const result = await client.callTool({ name, arguments: args }, undefined, timeout);
  assert.equal(result.isError, false, `${name}: ${JSON.stringify(result)}`);
  return JSON.parse(textOf(result));
};

const transport = new StdioClientTransport({
  command: server,
  env: { ...process.env, XDG_DATA_HOME: home, TZ: 'Asia/Tokyo' },
  stderr: 'inherit',
});
const client = new Client({ name: 'harklog-sdk-test', version: '1.0.0' });

try {
  await client.connect(transport, timeout);
  assert.equal(client.getServerVersion().name, 'quorvix');
  assert.ok(client.getServerCapabilities().tools, 'the server offers tools');

  const { tools } = await client.listTools(undefined, timeout);
  assert.deepEqual(tools.map((t) => t.name),
    ['list_recordings', 'search_recordings', 'get_summary', 'get_transcript']);
  const schemas = Object.fromEntries(tools.map((t) => [t.name, t.inputSchema]));
  assert.deepEqual(schemas.get_transcript.required, ['id']);
  assert.equal(schemas.list_recordings.properties.limit.maximum, 200);

  assert.deepEqual(Object.keys(schemas.get_transcript.properties).sort(), ['id', 'limit', 'offset']);
  assert.equal(schemas.get_transcript.properties.limit.maximum, 200000);

  const list = await call('list_recordings', {});
  assert.deepEqual(list.map((r) => r.id), ['2025-03-06_090000', '2025-03-05_090000', '2025-03-04_100000']);
  const meeting = list[2];
  assert.equal(meeting.title, '定例ミーティング');
  assert.equal(meeting.dateISO, '2025-03-04T10:00:00+09:00');
  assert.deepEqual(meeting.summaries, ['議事録']);
  assert.equal(meeting.hasTranscript, true);
  assert.deepEqual(meeting.attendees, ['山田 <yamada@example.com>']);

  const found = await call('search_recordings', { query: '見積もり', limit: 5 });
  assert.deepEqual(found.map((r) => r.id), ['2025-03-06_090000', '2025-03-04_100000']);
  assert.deepEqual(found[1].matchedIn, ['transcript', 'summary:議事録']);
  assert.equal(found[1].snippets[0].text, '[00:05] 山田：来週までに見積もりを送ります');

  const summary = await call('get_summary', { id: '2025-03-04_100000' });
  assert.equal(summary.template, '議事録');
  assert.equal(summary.summary, '## 決まったこと\n- 見積もりを送る');

  const transcript = await call('get_transcript', { id: '2025-03-05_090000' });
  assert.equal(transcript.title, '1on1');
  assert.equal(transcript.transcript, '[00:00] 自分：雑談です\n');

  // A wrong id is the tool's error, which the model reads, not a failed request.
  const missing = await client.callTool({ name: 'get_transcript', arguments: { id: 'nothing' } }, undefined, timeout);
  assert.equal(missing.isError, true);
  assert.match(textOf(missing), /録音はありません/);

  // A transcript over the client's message bound comes in parts that join
  // into the file, each ending at a line break, the connection staying up.
  const long = recordings[2];
  const whole = long.files['transcript.txt'];
  const first = await call('get_transcript', { id: long.info.id });
  assert.equal(first.title, '長い合宿');
  assert.equal(first.totalLength, whole.length);
  assert.ok(first.transcript.length <= 10000 && first.transcript.endsWith('\n'), 'a default part ends a line');
  let joined = '';
  for (let offset = 0, parts = 0; offset !== undefined; ++parts) {
    assert.ok(parts < 100, 'the parts come to an end');
    const part = await call('get_transcript', { id: long.info.id, offset, limit: 1000000 });
    assert.equal(part.offset, offset);
    assert.ok(part.transcript.length <= 200000);
    joined += part.transcript;
    offset = part.nextOffset;
  }
  assert.ok(joined === whole, 'the parts join into the whole transcript');

  await client.ping(timeout);
  console.log('PASS: the MCP SDK client connected, listed and called every tool, and closed');
} finally {
  await client.close();
  fs.rmSync(home, { recursive: true, force: true });
}
