// Replicas of a description document, ours (through the C++ driver) and the
// reference's (the yjs package), behind one interface, and the random edits
// that the sessions make on them.
import { spawn } from 'node:child_process'
import { createInterface } from 'node:readline'
import * as Y from 'yjs'

export const b64 = bytes => (bytes.length ? Buffer.from(bytes).toString('base64') : '-')
export const unb64 = text => (text === '-' ? new Uint8Array() : new Uint8Array(Buffer.from(text, 'base64')))
export const textB64 = text => (text.length ? Buffer.from(text, 'utf8').toString('base64') : '-')
export const untextB64 = text => (text === '-' ? '' : Buffer.from(text, 'base64').toString('utf8'))
export const sameBytes = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0

// mulberry32: small, seeded, the same sequence on every run.
export function rng (seed) {
  let a = seed >>> 0
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0
    let t = a
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
  next.int = n => Math.floor(next() * n)
  next.pick = list => list[next.int(list.length)]
  return next
}

// The C++ side: one process, many named documents.
export class Driver {
  constructor (path) {
    this.proc = spawn(path, [], { stdio: ['pipe', 'pipe', 'inherit'] })
    this.waiting = []
    createInterface({ input: this.proc.stdout }).on('line', line => this.waiting.shift()(line))
  }

  call (...words) {
    return new Promise(resolve => {
      this.waiting.push(resolve)
      this.proc.stdin.write(words.join(' ') + '\n')
    })
  }

  async ok (...words) {
    const answer = await this.call(...words)
    if (!answer.startsWith('ok')) throw new Error(`${words[0]}: ${answer}`)
    return answer.slice(3).split(' ')
  }

  close () { this.proc.stdin.end() }
}

const pieces = ['a', 'b', 'c', 'x', 'y', 'z', ' ', ' ', ' ', 'the', 'cat', 'é', 'ß', '中', '😀', '𝄞', '\n', '.', ',', 'I', '9']

export function randomInsert (random) {
  let out = ''
  for (let n = 1 + random.int(4); n > 0; n--) out += random.pick(pieces)
  return out
}

// One to `most` random edits of `text`, each { index, remove, insert } in
// characters of the text at that point.
export function randomEdits (random, text, most) {
  const chars = [...text]
  const edits = []
  for (let n = 1 + random.int(most); n > 0; n--) {
    const index = random.int(chars.length + 1)
    const remove = random() < 0.4 ? Math.min(chars.length - index, 1 + random.int(6)) : 0
    const insert = remove > 0 && random() < 0.5 ? '' : randomInsert(random)
    chars.splice(index, remove, ...insert)
    edits.push({ index, remove, insert })
  }
  return { edits, text: chars.join('') }
}

const utf16Index = (text, index) => [...text].slice(0, index).join('').length

export class ReferenceReplica {
  constructor (client, state) {
    this.doc = new Y.Doc()
    this.doc.clientID = client
    this.kind = 'reference'
    if (state && state.length) Y.applyUpdate(this.doc, state)
  }

  get body () { return this.doc.getText('body') }
  async text () { return this.body.toString() }
  async encode () { return Y.encodeStateAsUpdate(this.doc) }
  async apply (update) { Y.applyUpdate(this.doc, update) }
  async reload (client) { const state = await this.encode(); return new ReferenceReplica(client, state) }

  async edit (random) {
    const before = Y.encodeStateVector(this.doc)
    const { edits } = randomEdits(random, this.body.toString(), 3)
    this.doc.transact(() => {
      for (const e of edits) {
        const text = this.body.toString()
        const at = utf16Index(text, e.index)
        if (e.remove) this.body.delete(at, utf16Index(text, e.index + e.remove) - at)
        if (e.insert) this.body.insert(at, e.insert)
      }
    })
    return Y.encodeStateAsUpdate(this.doc, before)
  }
}

export class OurReplica {
  constructor (driver, name) {
    this.driver = driver
    this.name = name
    this.kind = 'ours'
  }

  static async open (driver, name, client, state) {
    await driver.ok('open', name, client, b64(state || []))
    return new OurReplica(driver, name)
  }

  async text () { return untextB64((await this.driver.ok('text', this.name))[0]) }
  async encode () { return unb64((await this.driver.ok('encode', this.name))[0]) }
  async apply (update) { await this.driver.ok('apply', this.name, b64(update)) }
  async reload (client) { return OurReplica.open(this.driver, this.name, client, await this.encode()) }

  // A single insertion or removal, or several edits at once through set.
  async edit (random) {
    const text = await this.text()
    const { edits, text: next } = randomEdits(random, text, 3)
    if (edits.length > 1 || random() < 0.3) return unb64((await this.driver.ok('set', this.name, textB64(next)))[0])
    const e = edits[0]
    if (e.remove) return unb64((await this.driver.ok('remove', this.name, e.index, e.remove))[0])
    return unb64((await this.driver.ok('insert', this.name, e.index, textB64(e.insert)))[0])
  }
}

// Replicas edit, and their updates reach the others late, out of order and
// more than once; some replicas are reloaded from their encoded state, some
// catch up from another's whole state. At the end everything is delivered.
export async function runSession (random, replicas, rounds) {
  const inbox = replicas.map(() => [])
  const seen = replicas.map(() => [])
  const log = replicas.map(() => [])
  const receive = async (r, update) => {
    await replicas[r].apply(update)
    seen[r].push(update)
    log[r].push(update)
  }
  for (let round = 0; round < rounds; round++) {
    const r = random.int(replicas.length)
    const act = random()
    if (act < 0.45) {
      const update = await replicas[r].edit(random)
      if (update.length) {
        log[r].push(update)
        inbox.forEach((box, j) => { if (j !== r) box.push(update) })
      }
    } else if (act < 0.85) {
      if (inbox[r].length) {
        const at = random() < 0.6 ? 0 : random.int(inbox[r].length)
        await receive(r, inbox[r].splice(at, 1)[0])
      }
    } else if (act < 0.92) {
      if (seen[r].length) await receive(r, random.pick(seen[r]))
    } else if (act < 0.96) {
      replicas[r] = await replicas[r].reload(1 + random.int(0xfffffffe))
    } else {
      const q = random.int(replicas.length)
      if (q !== r) await receive(r, await replicas[q].encode())
    }
  }
  for (let r = 0; r < replicas.length; r++) {
    while (inbox[r].length) await receive(r, inbox[r].splice(random.int(inbox[r].length), 1)[0])
    for (let n = 0; n < 3 && seen[r].length; n++) await receive(r, random.pick(seen[r]))
  }
  return log
}
