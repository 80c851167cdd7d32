// The parts of the muxing library that the live page's WebM save uses; the
// web build bundles them (and what they need, nothing else) as vgaMedia.
export { BufferTarget, EncodedPacket, EncodedVideoPacketSource, Output, WebMOutputFormat } from "mediabunny";
